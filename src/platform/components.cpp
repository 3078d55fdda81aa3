// Engine components: reflection and the small amount of behaviour each has.
#include "platform/components.h"

#include <algorithm>

#include "platform/engine.h"

namespace platform {

// [SECTION] Physics ---------------------------------------------------------------------------

void BoxCollider::reflect(TypeBuilder<BoxCollider>& t) {
  // The strings are separate from the C++ member names, so renaming a member leaves its reflected
  // name as it was.
  t.field("center", &BoxCollider::center).field("size", &BoxCollider::size).field("isTrigger", &BoxCollider::isTrigger);
}
TORVANE_REGISTER(BoxCollider)

static void world_bounds(const BoxCollider& c, Vec3& mn, Vec3& mx) {
  // The collider must be attached to an object, since its transform is read without a null check;
  // this holds for world_min, world_max and overlaps too.
  const SceneObject* o = c.object();
  Vec3 half = scale(o->lossy_scale(), c.size) * 0.5f;
  half = {std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)};
  // The centre offset goes through the object's full transform, while the half size takes scale
  // here and rotation below.
  Vec3 centre = o->transform_point(c.center);
  Quat r = o->rotation();
  // Bounding box of the rotated box: sum of the absolute rotated half axes.
  Vec3 ax = r * Vec3{half.x, 0, 0}, ay = r * Vec3{0, half.y, 0}, az = r * Vec3{0, 0, half.z};
  // A box with half sizes of 1 in x and z, turned 45 degrees about y, reaches 0.707 + 0.707 =
  // 1.414 along both axes.
  Vec3 ext{std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x), std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
           std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z)};
  mn = centre - ext;
  mx = centre + ext;
}

Vec3 BoxCollider::world_min() const {
  Vec3 mn, mx;
  world_bounds(*this, mn, mx);
  return mn;
}
Vec3 BoxCollider::world_max() const {
  Vec3 mn, mx;
  world_bounds(*this, mn, mx);
  return mx;
}

// Compares the world-aligned bounds, not the turned boxes themselves, so two rotated boxes can
// count as overlapping while a gap remains between them. isTrigger plays no part. The comparisons
// are strict: a box ending at x = 1 does not overlap one starting there.
bool BoxCollider::overlaps(const BoxCollider& other) const {
  Vec3 a0, a1, b0, b1;
  world_bounds(*this, a0, a1);
  world_bounds(other, b0, b1);
  // Boxes that only touch faces do not overlap.
  return a0.x < b1.x && a1.x > b0.x && a0.y < b1.y && a1.y > b0.y && a0.z < b1.z && a1.z > b0.z;
}

void Rigidbody::reflect(TypeBuilder<Rigidbody>& t) { t.field("isKinematic", &Rigidbody::isKinematic); }
TORVANE_REGISTER(Rigidbody)

// [SECTION] Visuals ---------------------------------------------------------------------------

void MapMarker::reflect(TypeBuilder<MapMarker>& t) { t.field("color", &MapMarker::color).field("icon", &MapMarker::icon); }
TORVANE_REGISTER(MapMarker)

void MeshPrimitive::reflect(TypeBuilder<MeshPrimitive>& t) {
  t.field("shape", &MeshPrimitive::shape)
      .field("size", &MeshPrimitive::size)
      .field("color", &MeshPrimitive::color)
      .field("glow", &MeshPrimitive::glow);
}
TORVANE_REGISTER(MeshPrimitive)

void Camera::reflect(TypeBuilder<Camera>& t) {
  t.field("depth", &Camera::depth)
      .field("fieldOfView", &Camera::fieldOfView)
      .field("nearClip", &Camera::nearClip)
      .field("farClip", &Camera::farClip)
      .field("background", &Camera::background);
}
TORVANE_REGISTER(Camera)

void Light::reflect(TypeBuilder<Light>& t) {
  t.field("kind", &Light::kind).field("color", &Light::color).field("intensity", &Light::intensity);
}
TORVANE_REGISTER(Light)

void ParticleSystem::reflect(TypeBuilder<ParticleSystem>& t) {
  t.field("playOnAwake", &ParticleSystem::playOnAwake).field("color", &ParticleSystem::color);
  t.op("Play", &ParticleSystem::Play).op("Stop", &ParticleSystem::Stop);
}
TORVANE_REGISTER(ParticleSystem)

void ParticleSystem::Play() {
  // The flag changes even on a component without an object; only the event needs one, for its
  // path.
  playing_ = true;
  if (object()) engine().events().record("particles", {{"object", object()->path()}, {"playing", true}});
}
void ParticleSystem::Stop() {
  playing_ = false;
  if (object()) engine().events().record("particles", {{"object", object()->path()}, {"playing", false}});
}

// [SECTION] Audio -----------------------------------------------------------------------------

void AudioSource::reflect(TypeBuilder<AudioSource>& t) {
  t.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("mute", &AudioSource::mute);
  t.op("Play", &AudioSource::Play).op("Pause", &AudioSource::Pause).op("UnPause", &AudioSource::UnPause);
  t.op("Stop", &AudioSource::Stop).op("PlayOneShot", &AudioSource::PlayOneShot);
}
TORVANE_REGISTER(AudioSource)

void AudioSource::record(const char* what, const std::string& clip_name) {
  // Without an object there is no path to report, so the event is dropped, but the callers' state
  // changes still stand.
  if (!object()) return;
  // Volume and loop are read at the moment of the call, so later changes to the fields do not show
  // in events already recorded.
  engine().events().record("audio", {{"object", object()->path()}, {"action", what}, {"clip", clip_name},
                                     {"volume", volume}, {"loop", loop}});
}

// Calling this while already playing restarts the clip's clock and clears a pause. The start time
// is engine time, or 0 when the source has no object.
void AudioSource::Play() {
  playing_ = true;
  paused_ = false;
  started_at_ = object() ? engine().time() : 0;
  record("play", clip);
}
// Leaves the playing and paused flags and the start time alone, so a one-shot does not disturb the
// main clip. The event carries the given clip name with this source's own volume and loop.
void AudioSource::PlayOneShot(const std::string& clip_name) { record("play once", clip_name); }
void AudioSource::Pause() {
  // A stopped source does not become paused, though the event is recorded either way.
  if (playing_) paused_ = true;
  record("pause", clip);
}
// Lifts the pause without setting playing_, so a stopped source stays stopped. The start time
// remains that of the last Play; the paused span is not taken off here.
void AudioSource::UnPause() {
  paused_ = false;
  record("unpause", clip);
}
void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  record("stop", clip);
}

// [SECTION] Animation -------------------------------------------------------------------------

void Animator::reflect(TypeBuilder<Animator>& t) {
  t.field("avatar", &Animator::avatar).field("defaultState", &Animator::defaultState).field("bools", &Animator::bools);
  t.op("SetTrigger", &Animator::SetTrigger).op("Play", &Animator::Play);
}
TORVANE_REGISTER(Animator)

void Animator::SetBool(const std::string& name, bool value) {
  auto it = bool_values_.find(name);
  // Repeating a value records nothing, so callers may set it every frame. The first set of a name
  // is recorded even when it is false, although GetBool already answered false for it.
  if (it != bool_values_.end() && it->second == value) return;
  bool_values_[name] = value;
  if (object()) engine().events().record("animator", {{"object", object()->path()}, {"bool", name}, {"value", value}});
}
bool Animator::GetBool(const std::string& name) const {
  // Uses find so that asking about an unknown name gives false without adding an entry.
  auto it = bool_values_.find(name);
  return it != bool_values_.end() && it->second;
}
void Animator::SetTrigger(const std::string& name) {
  // The trigger stays raised until ResetTrigger erases it. Raising it twice leaves one trigger to
  // reset but records two events.
  triggers_[name] = true;
  if (object()) engine().events().record("animator", {{"object", object()->path()}, {"trigger", name}});
}
// Resetting a name that was not raised does nothing, and no event is recorded in either case.
void Animator::ResetTrigger(const std::string& name) { triggers_.erase(name); }
bool Animator::has_trigger(const std::string& name) const { return triggers_.count(name) != 0; }
// Unlike SetBool, stores the value without recording an event; names not yet set read as 0.
void Animator::SetFloat(const std::string& name, float value) { float_values_[name] = value; }
float Animator::GetFloat(const std::string& name) const {
  auto it = float_values_.find(name);
  return it == float_values_.end() ? 0.0f : it->second;
}
void Animator::Play(const std::string& state) {
  // The name is stored as given, with no check that such a state exists. An empty name makes
  // current_state fall back to defaultState.
  state_ = state;
  if (object()) engine().events().record("animator", {{"object", object()->path()}, {"play", state}});
}
// Until Play names a state, this follows defaultState, including later changes to it. The result
// refers to a member, so copy it if it must outlast the next change or the animator.
const std::string& Animator::current_state() const { return state_.empty() ? defaultState : state_; }
// Records an event on every call, even when the avatar is the same; assigning the field directly
// records none.
void Animator::set_avatar(const std::string& a) {
  avatar = a;
  if (object()) engine().events().record("animator", {{"object", object()->path()}, {"avatar", a}});
}

}  // namespace platform

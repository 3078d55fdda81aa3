// Model components; see mesh_renderer.h.
#include "platform/assets/mesh_renderer.h"

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "platform/assets/animator.h"
#include "platform/assets/model_cache.h"
#include "platform/core/engine.h"

namespace platform {
namespace {

// A text field checked against the model as the scene loader sets it, so a missing file or node
// is reported like every other field fault ("file: object path: MeshRenderer.model: ...") while
// the value is kept and the object goes on loading.
void checked_text(TypeBuilder<MeshRenderer>& t, const char* name, std::string MeshRenderer::*member) {
  FieldInfo f;
  f.name = name;
  f.type_name = "text";
  f.set = [member](Component* c, const nlohmann::json& j, RefResolver&, std::string& e) {
    if (!j.is_string()) {
      e = "expected a text";
      return false;
    }
    auto* r = static_cast<MeshRenderer*>(c);
    r->*member = j.get<std::string>();
    // Until the model is named, a node or texture cannot be checked; the model field checks both.
    if (member != &MeshRenderer::model && r->model.empty()) return true;
    return r->object() ? r->resolve(e) : true;
  };
  f.get = [member](const Component* c) { return nlohmann::json(static_cast<const MeshRenderer*>(c)->*member); };
  t.info().fields.push_back(std::move(f));
}

bool one_of(const std::string& s, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (s == n) return true;
  return false;
}

}  // namespace

// [SECTION] MeshRenderer ----------------------------------------------------------------------

void MeshRenderer::reflect(TypeBuilder<MeshRenderer>& t) {
  checked_text(t, "model", &MeshRenderer::model);
  checked_text(t, "node", &MeshRenderer::node);
  checked_text(t, "texture", &MeshRenderer::texture);
  t.field("color", &MeshRenderer::color)
      .field("castShadows", &MeshRenderer::castShadows)
      .field("crossFade", &MeshRenderer::crossFade);
}
TORVANE_REGISTER(MeshRenderer)

bool MeshRenderer::resolve(std::string& error) {
  if (resolved_once_ && resolved_model_ == model && resolved_node_ == node && resolved_texture_ == texture) {
    if (!resolved_ok_) error = resolve_error_;
    return resolved_ok_;
  }
  static std::atomic<uint64_t> loads{0};
  loaded_serial_ = loads.fetch_add(1, std::memory_order_relaxed) + 1;
  resolved_once_ = true;
  resolved_model_ = model, resolved_node_ = node, resolved_texture_ = texture;
  resolved_ok_ = false;
  loaded_.reset();
  root_ = -1;
  texture_index_ = -1;
  texture_file_.clear();
  mats_.clear();
  last_evaluated_ = -1;
  shown_ = Shown::None;
  mats_serial_ = 0;
  playback_ = ClipPlayback{};
  auto fail = [&](std::string why) {
    resolve_error_ = std::move(why);
    error = resolve_error_;
    return false;
  };
  if (!object()) return fail("not on an object");
  std::shared_ptr<const Model> m = engine().service<ModelCache>().get(model, resolve_error_);
  if (!m) return fail(resolve_error_);
  int root = -1;
  if (!node.empty()) {
    root = m->find_node(node);
    if (root < 0) return fail("no node \"" + node + "\" in model \"" + model + "\"");
  }
  if (!texture.empty()) {
    texture_index_ = m->find_texture(texture);
    if (texture_index_ < 0) {
      std::error_code ec;
      std::string path = engine().asset_path("models/" + texture);
      if (!std::filesystem::is_regular_file(path, ec))
        return fail("no texture \"" + texture + "\" in model \"" + model + "\" nor a file " + path);
      texture_file_ = path;
    }
  }
  loaded_ = std::move(m);
  root_ = root;
  bounds_ = loaded_->bounds(root_);
  resolved_ok_ = true;
  resolve_error_.clear();
  return true;
}

void MeshRenderer::advance(double now) {
  if (now == last_evaluated_ && shown_ != Shown::None) return;
  last_evaluated_ = now;
  const Model& m = *loaded_;
  const Animator* animator = this->animator();
  if (m.clips.empty() || !animator || !animator->enabled()) {
    // Not animating: the rest pose, or whatever pose the clips last left.
    if (shown_ == Shown::None) shown_ = Shown::Rest, ++shown_serial_;
    return;
  }
  choose_clip(animator, now);
  shown_ = Shown::Animated;
  shown_time_ = now;
  ++shown_serial_;
}

const std::vector<Mat4>& MeshRenderer::node_matrices(double now) {
  std::string ignored;
  if (!resolve(ignored)) {
    mats_.clear();
    return mats_;
  }
  advance(now);
  if (mats_serial_ == shown_serial_) return mats_;
  const Model& m = *loaded_;
  if (shown_ == Shown::Animated) {
    playback_.evaluate(m, shown_time_, pose_);
    m.node_matrices(pose_, root_, mats_);
  } else {
    m.node_matrices(m.rest_pose(), root_, mats_);
  }
  mats_serial_ = shown_serial_;
  return mats_;
}

bool MeshRenderer::node_matrix(double now, int node_index, Mat4& out) {
  std::string ignored;
  if (!resolve(ignored)) return false;
  const Model& m = *loaded_;
  if (node_index < 0 || static_cast<size_t>(node_index) >= m.nodes.size()) return false;
  advance(now);
  auto from_all = [&] {
    const auto& all = node_matrices(now);
    if (static_cast<size_t>(node_index) >= all.size()) return false;
    out = all[static_cast<size_t>(node_index)];
    return true;
  };
  if (mats_serial_ == shown_serial_ || m.rest_matrices().size() != m.nodes.size()) return from_all();
  // The chain from the nearest ancestor already placed for this pose (or the top) down,
  // multiplied in the order the whole set is; what is placed stays for the other bones.
  if (placed_.size() != m.nodes.size()) placed_.assign(m.nodes.size(), Placed{});
  chain_.clear();
  for (int n = node_index; n >= 0; n = m.nodes[static_cast<size_t>(n)].parent) {
    // A malformed hierarchy: the whole set knows how to place it.
    if (chain_.size() > m.nodes.size() || static_cast<size_t>(n) >= m.nodes.size()) return from_all();
    if (placed_[static_cast<size_t>(n)].serial == shown_serial_) break;
    chain_.push_back(n);
  }
  const bool animated = shown_ == Shown::Animated;
  const ClipPlayback::Moment at = animated && !chain_.empty() ? playback_.moment(shown_time_) : ClipPlayback::Moment{};
  for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) {
    const size_t n = static_cast<size_t>(*it);
    const int parent = m.nodes[n].parent;
    const Mat4* still = animated ? playback_.still_local(at, *it) : nullptr;
    Mat4 local;
    if (still) {
      local = *still;
    } else {
      const NodePose p = animated ? playback_.evaluate_node(m, at, *it) : m.nodes[n].rest;
      local = Mat4::trs(p.translation, p.rotation, p.scale);
    }
    placed_[n].global = parent >= 0 ? placed_[static_cast<size_t>(parent)].global * local : local;
    placed_[n].serial = shown_serial_;
  }
  Mat4 g = placed_[static_cast<size_t>(node_index)].global;
  if (root_ >= 0 && static_cast<size_t>(root_) < m.nodes.size())
    g = m.rest_matrices()[static_cast<size_t>(root_)].inverse() * g;
  out = g;
  return true;
}

const Animator* MeshRenderer::animator() {
  const uint64_t version = engine().structure_version();
  const Animator* a = animator_.get();
  // Whatever is destroyed moves the version on; a reference gone empty is walked for again anyway.
  if (version != animator_version_ || (animator_found_ && !a)) {
    a = find_animator();
    animator_ = a;
    animator_found_ = a != nullptr;
    animator_version_ = version;
  }
  return a;
}

const Animator* MeshRenderer::find_animator() const {
  if (!object()) return nullptr;
  // A character's model often hangs under the object whose controller the game drives.
  return skinned_ ? object()->get_component_in_parent<Animator>() : object()->get_component<Animator>();
}

void MeshRenderer::joint_matrices(int node_index, std::vector<Mat4>& out) const {
  out.clear();
  if (!loaded_ || node_index < 0 || static_cast<size_t>(node_index) >= loaded_->nodes.size()) return;
  loaded_->joint_matrices(loaded_->nodes[static_cast<size_t>(node_index)].skin, mats_, out);
}

ClipTime MeshRenderer::clip_time(double now) const {
  const AnimationClip* c = playback_.clip();
  if (!c) return {};
  return {playback_.clip_elapsed(now), c->duration};
}

std::string MeshRenderer::current_clip() const {
  return playback_.clip() ? playback_.clip()->name : std::string();
}

void MeshRenderer::choose_clip(const Animator* animator, double now) {
  // The state's clip, else the last played state's or fired trigger's (the door's "DoorOpenNow").
  const Model& m = *loaded_;
  const AnimationClip* clip = m.find_clip(animator->current_state());
  if (!clip) clip = m.find_clip(animator->last_cue());
  playback_.play(clip, false, now, crossFade);
}

// [SECTION] SkinnedMeshRenderer ----------------------------------------------------------------

void SkinnedMeshRenderer::reflect(TypeBuilder<SkinnedMeshRenderer>& t) {
  // model, node, color ... come from MeshRenderer.
  t.field("runSpeed", &SkinnedMeshRenderer::runSpeed).field("walkSpeed", &SkinnedMeshRenderer::walkSpeed);
}
TORVANE_REGISTER(SkinnedMeshRenderer)

void SkinnedMeshRenderer::choose_clip(const Animator* animator, double now) {
  const Model& m = *loaded();

  // How fast the object goes: what the controller says, or what the object did since last time.
  const Vec3 p = object()->position();
  if (last_time_ >= 0 && now > last_time_) {
    const float dt = static_cast<float>(now - last_time_);
    Vec3 d = p - last_position_;
    d.y = 0;
    // A jump of a metre in one frame is a placement (at a zone, a spawn point), not a walk.
    const float measured = d.length() > 1.0f ? 0.0f : d.length() / dt;
    const float k = 1 - std::exp(-dt / 0.15f);
    speed_ += (measured - speed_) * k;
  }
  if (now != last_time_) last_position_ = p, last_time_ = now;
  const float speed = animator->has_float("Speed") ? animator->GetFloat("Speed") : speed_;

  auto available = [&](const std::string& name) { return m.find_clip(name) != nullptr; };
  if (animator->cue_serial() != seen_character_cue_) {
    seen_character_cue_ = animator->cue_serial();
    const std::string& cue = animator->last_cue();
    std::string clip;
    if (available(cue))
      clip = cue;
    else if (one_of(cue, {"PickTool", "Sit_Interact", "UnscrewTire", "PaintOneTime", "StartLift", "StartLiftNewTyre",
                          "OpenCarDoor"}) &&
             available("Work"))
      clip = "Work";
    if (!clip.empty()) {
      one_shot_ = clip;
      one_shot_until_ = now + std::max(0.5f, m.find_clip(clip)->duration);
    }
  }
  if (clips_serial_ != loaded_serial()) {
    clips_serial_ = loaded_serial();
    clips_ = {m.find_clip("Idle"),      m.find_clip("Walk"),     m.find_clip("Run"),   m.find_clip("Work"),
              m.find_clip("Hold"),      m.find_clip("HoldWalk"), m.find_clip("Spray"), m.find_clip("Weld"),
              m.find_clip("Celebrate"), m.find_clip("Talk")};
  }
  if (flags_of_ != animator || flags_serial_ != animator->flags_serial()) {
    flags_of_ = animator, flags_serial_ = animator->flags_serial();
    const Animator& a = *animator;
    flags_ = {a.GetBool("Celebrate"), a.GetBool("Talk"),      a.GetBool("Spray"),  a.GetBool("Weld"),
              a.GetBool("Busy"),      a.GetBool("TireScrew"), a.GetBool("Holding")};
  }
  const Flags& f = flags_;
  const Clips& c = clips_;
  const AnimationClip* want = nullptr;
  bool run = false;  // "Run" is wanted: without it the model walks
  bool loop = true;
  if (!one_shot_.empty() && now < one_shot_until_) {
    want = m.find_clip(one_shot_);
    run = one_shot_ == "Run";
    loop = false;
  } else {
    one_shot_.clear();
    if (f.celebrate)
      want = c.celebrate;
    else if (f.talk)
      want = c.talk;
    else if (f.spray && c.spray)
      want = c.spray;
    else if (f.weld && c.weld)
      want = c.weld;
    else if (f.spray || f.weld || f.busy || f.tire_screw)
      want = c.work;
    else if (f.holding && c.hold)
      // Carrying in both hands: the legs walk, the arms stay round the part.
      want = speed >= walkSpeed && c.hold_walk ? c.hold_walk : c.hold;
    else if (speed >= runSpeed)
      want = c.run, run = true;
    else if (speed >= walkSpeed)
      want = c.walk;
    else
      want = c.idle;
  }
  if (run && !want) want = c.walk;
  if (!want) want = c.idle;
  playback_.play(want, loop, now, crossFade);
}

}  // namespace platform

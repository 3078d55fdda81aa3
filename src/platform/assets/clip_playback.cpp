// Clip playback with cross-fades; see clip_playback.h.
#include "platform/assets/clip_playback.h"

#include <cmath>
#include <utility>

namespace platform {

// Seconds into the clip at `now`, with times before the start held at 0. For a 2 s clip at rate
// 1.5, 3 s after its start, t is 4.5: a looping track gives 0.5, the other holds at 2.
float ClipPlayback::Track::time_at(double now) const {
  if (!clip) return 0;
  double t = (now - start) * rate;
  if (t < 0) t = 0;
  if (clip->duration <= 0) return 0;
  // Inside the first loop fmod gives t itself.
  if (loop) return static_cast<float>(t < clip->duration ? t : std::fmod(t, static_cast<double>(clip->duration)));
  return static_cast<float>(t < clip->duration ? t : clip->duration);
}

bool ClipPlayback::is_over(double now) const {
  return current_.clip && !current_.loop && (now - current_.start) * current_.rate >= current_.clip->duration;
}

void ClipPlayback::play(const AnimationClip* clip, bool loop, double now, float fade, float rate) {
  // Callers may ask for the same clip every frame: only the rate is taken, so the start time and a
  // running fade stay as they are.
  if (started_ && clip == current_.clip && loop == current_.loop) {
    current_.rate = rate;
    return;
  }
  // A fade interrupted by another change starts from the clip that was fading in.
  std::swap(previous_, current_);
  // After the swap this track still holds the older clip's data, so each field is overwritten; the
  // outgoing track keeps its start and cursors and goes on moving while it fades out.
  current_.clip = clip, current_.start = now, current_.loop = loop, current_.rate = rate;
  if (clip)
    clip->fit_cursors(current_.cursors);
  else
    current_.cursors.clear();
  fade_start_ = now;
  // The first clip has nothing to fade from and shows at full weight at once.
  fade_ = started_ ? fade : 0;
  started_ = true;
}

ClipPlayback::Moment ClipPlayback::moment(double now) const {
  Moment m;
  m.current = current_.time_at(now);
  m.fading = is_fading(now);
  if (m.fading) {
    m.previous = previous_.time_at(now);
    // Runs from 0 towards 1: 0.1 s into a 0.25 s fade gives 0.4. is_fading() has already ruled out
    // a zero `fade_`.
    m.weight = static_cast<float>((now - fade_start_) / fade_);
  }
  return m;
}

void ClipPlayback::evaluate(const Model& model, double now, Pose& out) {
  const Moment at = moment(now);
  out = model.rest_pose();
  if (current_.clip) current_.clip->sample(at.current, out, &current_.cursors);
  if (!at.fading) return;
  // The outgoing pose also starts from rest, so a node only one clip animates blends to or from
  // its rest place.
  from_ = model.rest_pose();
  if (previous_.clip) previous_.clip->sample(at.previous, from_, &previous_.cursors);
  blend_poses(from_, out, at.weight, out);
}

// Follows the steps of evaluate() for a single node. `at` must come from moment() with no play()
// in between, and `node` must be a valid index, as it is not checked here.
NodePose ClipPlayback::evaluate_node(const Model& model, const Moment& at, int node) {
  const NodePose& rest = model.nodes[static_cast<size_t>(node)].rest;
  NodePose out = rest;
  if (current_.clip) current_.clip->sample_node(at.current, node, out, &current_.cursors);
  if (!at.fading) return out;
  NodePose from = rest;
  if (previous_.clip) previous_.clip->sample_node(at.previous, node, from, &previous_.cursors);
  return blend_node(from, out, at.weight);
}

}  // namespace platform

// Clip playback with cross-fades; see clip_playback.h.
#include "platform/assets/clip_playback.h"

#include <cmath>

namespace platform {

float ClipPlayback::Track::time_at(double now) const {
  if (!clip) return 0;
  double t = (now - start) * rate;
  if (t < 0) t = 0;
  if (clip->duration <= 0) return 0;
  if (loop) return static_cast<float>(std::fmod(t, static_cast<double>(clip->duration)));
  return static_cast<float>(t < clip->duration ? t : clip->duration);
}

bool ClipPlayback::is_over(double now) const {
  return current_.clip && !current_.loop && (now - current_.start) * current_.rate >= current_.clip->duration;
}

void ClipPlayback::play(const AnimationClip* clip, bool loop, double now, float fade, float rate) {
  if (started_ && clip == current_.clip && loop == current_.loop) {
    current_.rate = rate;
    return;
  }
  // A fade interrupted by another change starts from the clip that was fading in.
  previous_ = current_;
  current_ = {clip, now, loop, rate};
  fade_start_ = now;
  fade_ = started_ ? fade : 0;
  started_ = true;
}

void ClipPlayback::sample(const Track& t, double now, Pose& pose) const {
  if (t.clip) t.clip->sample(t.time_at(now), pose);
}

void ClipPlayback::evaluate(const Model& model, double now, Pose& out) {
  out = model.rest_pose();
  sample(current_, now, out);
  if (!is_fading(now)) return;
  from_ = model.rest_pose();
  sample(previous_, now, from_);
  blend_poses(from_, out, static_cast<float>((now - fade_start_) / fade_), out);
}

NodePose ClipPlayback::evaluate_node(const Model& model, double now, int node) const {
  const NodePose& rest = model.nodes[static_cast<size_t>(node)].rest;
  NodePose out = rest;
  if (current_.clip) current_.clip->sample_node(current_.time_at(now), node, out);
  if (!is_fading(now)) return out;
  NodePose from = rest;
  if (previous_.clip) previous_.clip->sample_node(previous_.time_at(now), node, from);
  return blend_node(from, out, static_cast<float>((now - fade_start_) / fade_));
}

}  // namespace platform

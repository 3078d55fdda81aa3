// Clip sampling; see animation_clip.h.
#include "platform/assets/animation_clip.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace platform {
namespace {

struct Key4 {
  float v[4] = {0, 0, 0, 0};
};

// The value of key `k` (for a cubic spline, the value between the two tangents).
Key4 key_value(const AnimationChannel& c, size_t k, int part) {
  const int w = c.width();
  const size_t stride = c.interpolation == Interpolation::CubicSpline ? 3 : 1;
  const size_t base = (k * stride + static_cast<size_t>(part)) * static_cast<size_t>(w);
  Key4 out;
  for (int i = 0; i < w; ++i)
    out.v[i] = base + static_cast<size_t>(i) < c.values.size() ? c.values[base + static_cast<size_t>(i)] : 0.0f;
  return out;
}

Quat to_quat(const Key4& k) {
  return Quat{k.v[0], k.v[1], k.v[2], k.v[3]}.normalized();
}

Key4 sample_channel(const AnimationChannel& c, float t) {
  const size_t n = c.times.size();
  const bool cubic = c.interpolation == Interpolation::CubicSpline;
  const int value_part = cubic ? 1 : 0;
  if (n == 0) return {};
  if (n == 1 || t <= c.times.front()) return key_value(c, 0, value_part);
  if (t >= c.times.back()) return key_value(c, n - 1, value_part);
  if (c.constant && t == t) {
    Key4 out;
    std::copy(std::begin(c.between), std::end(c.between), out.v);
    return out;
  }
  // First key after t; the segment is [k0, k1].
  size_t k1 = static_cast<size_t>(std::upper_bound(c.times.begin(), c.times.end(), t) - c.times.begin());
  // The loader refuses unsorted or NaN times; a clip made in code may still have them.
  if (k1 == 0 || k1 >= n) return key_value(c, k1 == 0 ? 0 : n - 1, value_part);
  size_t k0 = k1 - 1;
  const float span = c.times[k1] - c.times[k0];
  const float u = span > 0 ? (t - c.times[k0]) / span : 0.0f;
  const int w = c.width();
  Key4 out;
  switch (c.interpolation) {
    case Interpolation::Step:
      return key_value(c, k0, 0);
    case Interpolation::Linear: {
      Key4 a = key_value(c, k0, 0), b = key_value(c, k1, 0);
      if (c.path == ChannelPath::Rotation) {
        Quat q = slerp(to_quat(a), to_quat(b), u);
        return {{q.x, q.y, q.z, q.w}};
      }
      for (int i = 0; i < w; ++i) out.v[i] = a.v[i] + (b.v[i] - a.v[i]) * u;
      return out;
    }
    case Interpolation::CubicSpline: {
      // Hermite basis with tangents scaled by the segment's length in seconds.
      Key4 p0 = key_value(c, k0, 1), m0 = key_value(c, k0, 2), p1 = key_value(c, k1, 1), m1 = key_value(c, k1, 0);
      const float u2 = u * u, u3 = u2 * u;
      const float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
      for (int i = 0; i < w; ++i)
        out.v[i] = h00 * p0.v[i] + h10 * span * m0.v[i] + h01 * p1.v[i] + h11 * span * m1.v[i];
      if (c.path == ChannelPath::Rotation) {
        Quat q = to_quat(out);
        return {{q.x, q.y, q.z, q.w}};
      }
      return out;
    }
  }
  return out;
}

void apply(const AnimationChannel& c, float seconds, NodePose& p) {
  Key4 k = sample_channel(c, seconds);
  switch (c.path) {
    case ChannelPath::Translation:
      p.translation = {k.v[0], k.v[1], k.v[2]};
      break;
    case ChannelPath::Rotation:
      p.rotation = to_quat(k);
      break;
    case ChannelPath::Scale:
      p.scale = {k.v[0], k.v[1], k.v[2]};
      break;
  }
}

}  // namespace

void AnimationChannel::settle() {
  constant = false;
  const size_t n = times.size();
  const size_t w = static_cast<size_t>(width());
  // Cubic tangents move the value even between equal keys; two keys at one time make no span.
  if (interpolation == Interpolation::CubicSpline || n < 2 || values.size() != n * w || times.front() >= times.back())
    return;
  for (size_t k = 1; k < n; ++k)
    if (std::memcmp(&values[k * w], &values[0], w * sizeof(float)) != 0) return;
  // Between equal keys linear interpolation gives the same bits at every fraction (a + (a - a) u,
  // and the normalised lerp slerp takes for equal rotations), and a step gives the key: one
  // sample in the first span stands for every time inside.
  const float mid = times[0] + (times[1] - times[0]) * 0.5f;
  const float inside = mid > times.front() && mid < times.back() ? mid : times.back();
  if (!(inside > times.front() && inside < times.back())) return;
  const Key4 k = sample_channel(*this, inside);
  std::copy(std::begin(k.v), std::end(k.v), between);
  constant = true;
}

void AnimationClip::sample(float seconds, Pose& pose) const {
  for (const AnimationChannel& c : channels) {
    if (c.node < 0 || static_cast<size_t>(c.node) >= pose.size()) continue;
    apply(c, seconds, pose[static_cast<size_t>(c.node)]);
  }
}

void AnimationClip::sample_node(float seconds, int node, NodePose& p) const {
  if (node >= 0 && static_cast<size_t>(node) < node_channels.size()) {
    for (int i : node_channels[static_cast<size_t>(node)])
      if (static_cast<size_t>(i) < channels.size()) apply(channels[static_cast<size_t>(i)], seconds, p);
    return;
  }
  for (const AnimationChannel& c : channels)
    if (c.node == node) apply(c, seconds, p);
}

NodePose blend_node(const NodePose& from, const NodePose& to, float w) {
  w = clamp01(w);
  NodePose out;
  out.translation = lerp(from.translation, to.translation, w);
  out.scale = lerp(from.scale, to.scale, w);
  out.rotation = slerp(from.rotation, to.rotation, w);
  return out;
}

void blend_poses(const Pose& from, const Pose& to, float w, Pose& out) {
  const size_t n = std::min(from.size(), to.size());
  out.resize(n);
  for (size_t i = 0; i < n; ++i) out[i] = blend_node(from[i], to[i], w);
}

}  // namespace platform

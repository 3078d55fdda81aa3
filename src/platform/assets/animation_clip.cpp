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

// Key `k`'s value of an ordered channel, read in place (settle() checked there are enough).
const float* key_at(const AnimationChannel& c, size_t k, int part) {
  const size_t stride = c.interpolation == Interpolation::CubicSpline ? 3 : 1;
  return &c.values[(k * stride + static_cast<size_t>(part)) * static_cast<size_t>(c.width())];
}

// The first key after `t`, for a `t` strictly between the first and last keys of an ordered
// channel: the cursor's segment or the one after it when `t` is in there, else the search.
size_t key_after(const AnimationChannel& c, float t, uint32_t* cursor) {
  const std::vector<float>& times = c.times;
  if (cursor) {
    const size_t k = *cursor;
    if (k >= 1 && k < times.size() && times[k - 1] <= t) {
      if (t < times[k]) return k;
      if (k + 1 < times.size() && t < times[k + 1]) return *cursor = static_cast<uint32_t>(k + 1);
    }
  }
  const size_t k1 = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
  if (cursor) *cursor = static_cast<uint32_t>(k1);
  return k1;
}

Key4 sample_channel(const AnimationChannel& c, float t, uint32_t* cursor = nullptr) {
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
  const int w = c.width();
  Key4 out;
  if (c.ordered && !cubic && t == t) {
    // The same arithmetic as below on the same keys, without the checks settle() made once.
    const size_t k1 = key_after(c, t, cursor), k0 = k1 - 1;
    if (c.interpolation == Interpolation::Step) {
      const float* a = key_at(c, k0, 0);
      std::copy(a, a + w, out.v);
      return out;
    }
    const float span = c.times[k1] - c.times[k0];
    const float u = span > 0 ? (t - c.times[k0]) / span : 0.0f;
    if (c.path == ChannelPath::Rotation) {
      Quat q = slerp(c.unit_keys[k0], c.unit_keys[k1], u);
      return {{q.x, q.y, q.z, q.w}};
    }
    const float *a = key_at(c, k0, 0), *b = key_at(c, k1, 0);
    for (int i = 0; i < w; ++i) out.v[i] = a[i] + (b[i] - a[i]) * u;
    return out;
  }
  // First key after t; the segment is [k0, k1].
  size_t k1 = c.ordered ? key_after(c, t, cursor)
                        : static_cast<size_t>(std::upper_bound(c.times.begin(), c.times.end(), t) - c.times.begin());
  // The loader refuses unsorted or NaN times; a clip made in code may still have them.
  if (k1 == 0 || k1 >= n) return key_value(c, k1 == 0 ? 0 : n - 1, value_part);
  size_t k0 = k1 - 1;
  const float span = c.times[k1] - c.times[k0];
  const float u = span > 0 ? (t - c.times[k0]) / span : 0.0f;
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

// Step keys of an ordered channel into the pose, as apply() stores sample_channel's key.
void apply_key(const AnimationChannel& c, const float* a, NodePose& p) {
  switch (c.path) {
    case ChannelPath::Translation:
      p.translation = {a[0], a[1], a[2]};
      break;
    case ChannelPath::Rotation:
      p.rotation = Quat{a[0], a[1], a[2], a[3]}.normalized();
      break;
    case ChannelPath::Scale:
      p.scale = {a[0], a[1], a[2]};
      break;
  }
}

void apply(const AnimationChannel& c, float seconds, NodePose& p, uint32_t* cursor) {
  const std::vector<float>& times = c.times;
  // Most samples: an ordered channel of linear or step keys, strictly inside them. The same
  // operations as sample_channel's there, stored straight into the pose.
  if (c.ordered && !c.constant && c.interpolation != Interpolation::CubicSpline && seconds > times.front() &&
      seconds < times.back()) {
    size_t k1 = cursor ? *cursor : 0;
    if (!(k1 >= 1 && k1 < times.size() && times[k1 - 1] <= seconds && seconds < times[k1]))
      k1 = key_after(c, seconds, cursor);
    const size_t k0 = k1 - 1;
    if (c.interpolation == Interpolation::Step) return apply_key(c, key_at(c, k0, 0), p);
    const float span = times[k1] - times[k0];
    const float u = span > 0 ? (seconds - times[k0]) / span : 0.0f;
    if (c.path == ChannelPath::Rotation) {
      p.rotation = slerp(c.unit_keys[k0], c.unit_keys[k1], u).normalized();
      return;
    }
    const float *a = key_at(c, k0, 0), *b = key_at(c, k1, 0);
    (c.path == ChannelPath::Translation ? p.translation : p.scale) = {
        a[0] + (b[0] - a[0]) * u, a[1] + (b[1] - a[1]) * u, a[2] + (b[2] - a[2]) * u};
    return;
  }
  Key4 k = sample_channel(c, seconds, cursor);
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

// Marks a channel whose keys all hold one value and keeps the value it has between them.
void find_constant(AnimationChannel& c) {
  const std::vector<float>& times = c.times;
  const std::vector<float>& values = c.values;
  const size_t n = times.size();
  const size_t w = static_cast<size_t>(c.width());
  // Cubic tangents move the value even between equal keys; two keys at one time make no span.
  if (c.interpolation == Interpolation::CubicSpline || n < 2 || values.size() != n * w || times.front() >= times.back())
    return;
  for (size_t k = 1; k < n; ++k)
    if (std::memcmp(&values[k * w], &values[0], w * sizeof(float)) != 0) return;
  // Between equal keys linear interpolation gives the same bits at every fraction (a + (a - a) u,
  // and the normalised lerp slerp takes for equal rotations), and a step gives the key: one
  // sample in the first span stands for every time inside.
  const float mid = times[0] + (times[1] - times[0]) * 0.5f;
  const float inside = mid > times.front() && mid < times.back() ? mid : times.back();
  if (!(inside > times.front() && inside < times.back())) return;
  const Key4 k = sample_channel(c, inside);
  std::copy(std::begin(k.v), std::end(k.v), c.between);
  c.constant = true;
}

}  // namespace

void AnimationChannel::settle() {
  constant = false;
  ordered = false;
  unit_keys.clear();
  const size_t n = times.size();
  const size_t w = static_cast<size_t>(width());
  find_constant(*this);
  const size_t per_key = w * (interpolation == Interpolation::CubicSpline ? 3 : 1);
  if (n == 0 || values.size() != n * per_key) return;
  for (size_t k = 0; k < n; ++k)
    if (times[k] != times[k] || (k > 0 && times[k] < times[k - 1])) return;
  if (path == ChannelPath::Rotation && interpolation == Interpolation::Linear) {
    unit_keys.resize(n);
    for (size_t k = 0; k < n; ++k) unit_keys[k] = to_quat(key_value(*this, k, 0));
  }
  ordered = true;
}

void AnimationClip::sample(float seconds, Pose& pose, KeyCursors* cursors) const {
  uint32_t* cursor = cursors && cursors->size() == channels.size() ? cursors->data() : nullptr;
  for (size_t i = 0; i < channels.size(); ++i) {
    const AnimationChannel& c = channels[i];
    if (c.node < 0 || static_cast<size_t>(c.node) >= pose.size()) continue;
    apply(c, seconds, pose[static_cast<size_t>(c.node)], cursor ? cursor + i : nullptr);
  }
}

void AnimationClip::sample_node(float seconds, int node, NodePose& p, KeyCursors* cursors) const {
  uint32_t* cursor = cursors && cursors->size() == channels.size() ? cursors->data() : nullptr;
  if (node >= 0 && static_cast<size_t>(node) < node_channels.size()) {
    for (int i : node_channels[static_cast<size_t>(node)])
      if (static_cast<size_t>(i) < channels.size())
        apply(channels[static_cast<size_t>(i)], seconds, p, cursor ? cursor + i : nullptr);
    return;
  }
  for (size_t i = 0; i < channels.size(); ++i)
    if (channels[i].node == node) apply(channels[i], seconds, p, cursor ? cursor + i : nullptr);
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

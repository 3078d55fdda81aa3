// Keyframed node animation as a model file stores it: channels of translation, rotation or scale
// keys, each interpolated by step, linear or cubic spline, sampled into a pose.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/assets/mat4.h"
#include "platform/core/math.h"

namespace platform {

// The local transform of one node.
struct NodePose {
  Vec3 translation{};
  Quat rotation{};
  Vec3 scale{1, 1, 1};
};
using Pose = std::vector<NodePose>;  // one entry per node of the model

enum class Interpolation { Step, Linear, CubicSpline };
enum class ChannelPath { Translation, Rotation, Scale };

struct AnimationChannel {
  int node = -1;
  ChannelPath path = ChannelPath::Translation;
  Interpolation interpolation = Interpolation::Linear;
  std::vector<float> times;  // seconds, ascending
  // Components per key: 3 (translation, scale) or 4 (rotation, x y z w). A cubic spline stores
  // in-tangent, value and out-tangent for every key, in that order.
  std::vector<float> values;

  int width() const { return path == ChannelPath::Rotation ? 4 : 3; }

  // Set by settle(): every key holds the same value (most bones' translation and scale), so a
  // time between the first and last key samples to `between`, the very value the interpolation
  // gives there, without searching or interpolating.
  bool constant = false;
  float between[4] = {0, 0, 0, 0};
  // Also set by settle(): the times are numbers in order and there are values for every key, so a
  // sample may start from the segment the last one found and read its keys unchecked.
  bool ordered = false;
  // Linear rotation channels, once ordered: every key normalised as the interpolation takes it.
  std::vector<Quat> unit_keys;
  // Call once the keys are final (the loader does); a channel never settled samples the long way.
  void settle();
};

// Per channel of one clip, the key that ended the segment its last sample fell in: a hint, kept
// by whoever samples (one playback), so a time a little after the last finds its keys at once.
// Any time gives the same sample with or without it.
using KeyCursors = std::vector<uint32_t>;

struct AnimationClip {
  std::string name;
  float duration = 0;  // seconds: the last key of any channel
  std::vector<AnimationChannel> channels;

  // Writes the animated values at `seconds` (clamped to the keys) into `pose`; nodes the clip
  // does not animate keep what `pose` holds.
  // `cursors`, when given, holds one entry per channel (fit_cursors() sizes it).
  void sample(float seconds, Pose& pose, KeyCursors* cursors = nullptr) const;
  // The same for node `node` only, into its pose `p`.
  void sample_node(float seconds, int node, NodePose& p, KeyCursors* cursors = nullptr) const;
  void fit_cursors(KeyCursors& cursors) const { cursors.assign(channels.size(), 0); }

  // Per node, its channels' indices in order (Model::finish() fills it; empty: every channel is
  // looked at).
  std::vector<std::vector<int>> node_channels;
  // Per node (Model::finish() fills it too): a node whose channels all hold one value (or that has
  // none) stands still at any time strictly between `after` and `before`, with the local matrix
  // that sampling it onto its rest pose and Mat4::trs give there.
  struct Still {
    bool still = false;
    float after = 0, before = 0;
    Mat4 local;
  };
  std::vector<Still> still_nodes;
  const Mat4* still_local(int node, float seconds) const {
    if (node < 0 || static_cast<size_t>(node) >= still_nodes.size()) return nullptr;
    const Still& s = still_nodes[static_cast<size_t>(node)];
    return s.still && s.after < seconds && seconds < s.before ? &s.local : nullptr;
  }
};

// Per node: translation and scale interpolated, rotation along the shorter arc; w = 0 gives `from`.
void blend_poses(const Pose& from, const Pose& to, float w, Pose& out);
NodePose blend_node(const NodePose& from, const NodePose& to, float w);

}  // namespace platform

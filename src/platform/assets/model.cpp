// Model look-ups, poses and bounds; see model.h.
#include "platform/assets/model.h"

#include <algorithm>
#include <limits>

namespace platform {

void Bounds::add(Vec3 p) {
  min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
  max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

// An empty box is skipped because its corners are the 1e30 start values: added as points, they
// would stretch this box across the whole range.
void Bounds::add(const Bounds& b) {
  if (b.empty()) return;
  add(b.min);
  add(b.max);
}

Bounds Bounds::transformed(const Mat4& m) const {
  Bounds out;
  if (empty()) return out;
  // The low three bits of i pick a corner: i = 5 (binary 101) takes max.x, min.y, max.z. All eight
  // are needed since a rotation can make any of them the extreme one; the new box may be looser
  // than the contents.
  for (int i = 0; i < 8; ++i)
    out.add(m.transform_point({i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z}));
  return out;
}

int Model::find_node(std::string_view name) const {
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].name == name) return static_cast<int>(i);
  return -1;
}

const AnimationClip* Model::find_clip(std::string_view name) const {
  for (const AnimationClip& c : clips)
    if (c.name == name) return &c;
  return nullptr;
}

int Model::find_texture(std::string_view name) const {
  for (size_t i = 0; i < textures.size(); ++i)
    if (textures[i].name == name) return static_cast<int>(i);
  return -1;
}

// Depth first with an explicit stack. A root outside the node array, not just -1, means the whole
// scene. Pushing in reverse keeps file order: roots {0, 1} with node 0 holding {2, 3} come out as
// 0, 2, 3, 1.
std::vector<int> Model::subtree(int root) const {
  std::vector<int> out, stack;
  if (root >= 0 && static_cast<size_t>(root) < nodes.size())
    stack.push_back(root);
  else
    stack.assign(roots.rbegin(), roots.rend());
  while (!stack.empty()) {
    int n = stack.back();
    stack.pop_back();
    // A malformed file could list a node twice; never walk it again.
    if (std::find(out.begin(), out.end(), n) != out.end()) continue;
    out.push_back(n);
    const auto& ch = nodes[static_cast<size_t>(n)].children;
    for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

// Counts what is drawn, not what is stored: a mesh that two nodes of the subtree use is added
// twice.
size_t Model::triangle_count(int root) const {
  size_t n = 0;
  for (int i : subtree(root)) {
    int m = nodes[static_cast<size_t>(i)].mesh;
    if (m < 0) continue;
    for (const ModelPrimitive& p : meshes[static_cast<size_t>(m)].primitives) n += p.indices.size() / 3;
  }
  return n;
}

Pose Model::rest_pose() const {
  Pose p(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) p[i] = nodes[i].rest;
  return p;
}

namespace {

// Model-space matrices of every node, parents before children; nodes outside the scene's trees
// are placed from their own top ancestor.
void globals_of(const std::vector<ModelNode>& nodes, const Pose& pose, std::vector<Mat4>& out) {
  out.assign(nodes.size(), Mat4{});
  std::vector<uint8_t> done(nodes.size(), 0);
  std::vector<int> chain;
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (done[i]) continue;
    chain.clear();
    // Walk up to the first placed ancestor (or the top), then place the chain downwards.
    for (int n = static_cast<int>(i); n >= 0 && !done[static_cast<size_t>(n)];
         n = nodes[static_cast<size_t>(n)].parent) {
      if (chain.size() > nodes.size()) break;  // a cycle in a malformed file
      chain.push_back(n);
    }
    // Placed from the top down: a chain gathered as 5, 2, 0 is placed 0, 2, 5, so each parent's
    // matrix is ready before its child multiplies by it.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const size_t n = static_cast<size_t>(*it);
      // A pose may be shorter than the node array; nodes past its end stay at rest.
      const NodePose& p = n < pose.size() ? pose[n] : nodes[n].rest;
      Mat4 local = Mat4::trs(p.translation, p.rotation, p.scale);
      const int parent = nodes[n].parent;
      // A parent not yet placed occurs only where a cycle was cut; that node is then treated as a
      // top node.
      out[n] = parent >= 0 && done[static_cast<size_t>(parent)] ? out[static_cast<size_t>(parent)] * local : local;
      done[n] = 1;
    }
  }
}

}  // namespace

void Model::finish() {
  globals_of(nodes, rest_pose(), rest_globals_);
  for (AnimationClip& c : clips) {
    // Channel indices grouped by node, so one node can be sampled without scanning the whole clip.
    c.node_channels.assign(nodes.size(), {});
    for (size_t i = 0; i < c.channels.size(); ++i) {
      const int n = c.channels[i].node;
      if (n >= 0 && static_cast<size_t>(n) < nodes.size())
        c.node_channels[static_cast<size_t>(n)].push_back(static_cast<int>(i));
    }
    c.still_nodes.assign(nodes.size(), {});
    for (size_t n = 0; n < nodes.size(); ++n) {
      // The overlap of the channels' key ranges: constant channels over [0, 2] and [1, 4] give
      // after = 1, before = 2 and mid = 1.5. A node without channels keeps the infinities and is
      // still at any time.
      float after = -std::numeric_limits<float>::infinity(), before = std::numeric_limits<float>::infinity();
      bool still = true;
      for (int i : c.node_channels[n]) {
        const AnimationChannel& ch = c.channels[static_cast<size_t>(i)];
        if (!ch.constant) {
          still = false;
          break;
        }
        // front() and back() need at least one key; the loader refuses channels without any.
        after = std::max(after, ch.times.front());
        before = std::min(before, ch.times.back());
      }
      // Sampled once in the middle: every time inside gives the same bits.
      const float mid = c.node_channels[n].empty() ? 0.0f : after + (before - after) * 0.5f;
      // Ranges that touch in one point or do not overlap fail this test, as does a channel with a
      // single key, where after equals before.
      if (!still || !(after < mid && mid < before)) continue;
      NodePose p = nodes[n].rest;
      c.sample_node(mid, static_cast<int>(n), p);
      c.still_nodes[n] = {true, after, before, Mat4::trs(p.translation, p.rotation, p.scale)};
    }
  }
}

void Model::node_matrices(const Pose& pose, int root, std::vector<Mat4>& out) const {
  globals_of(nodes, pose, out);
  if (root < 0 || static_cast<size_t>(root) >= nodes.size()) return;
  // Before finish() has run there is no rest matrix, so the root's posed one is used and the root
  // itself lands at the origin.
  const Mat4 inv = (static_cast<size_t>(root) < rest_globals_.size() ? rest_globals_[static_cast<size_t>(root)]
                                                                     : out[static_cast<size_t>(root)])
                       .inverse();
  for (Mat4& m : out) m = inv * m;
}

void Model::joint_matrices(int skin, const std::vector<Mat4>& node_mats, std::vector<Mat4>& out) const {
  // Cleared first, so an unknown skin leaves an empty list instead of the previous skin's
  // matrices.
  out.clear();
  if (skin < 0 || static_cast<size_t>(skin) >= skins.size()) return;
  const ModelSkin& s = skins[static_cast<size_t>(skin)];
  out.resize(s.joints.size());
  for (size_t j = 0; j < s.joints.size(); ++j) {
    const int n = s.joints[j];
    const Mat4 g = n >= 0 && static_cast<size_t>(n) < node_mats.size() ? node_mats[static_cast<size_t>(n)] : Mat4{};
    out[j] = j < s.inverse_bind.size() ? g * s.inverse_bind[j] : g;
  }
}

Bounds Model::bounds(int root) const {
  // The result is kept for the model's lifetime: nodes or meshes changed after the first call for
  // a root do not alter it.
  if (auto it = bounds_by_root_.find(root); it != bounds_by_root_.end()) return it->second;
  Bounds& b = bounds_by_root_[root];
  std::vector<Mat4> mats, joints;
  node_matrices(rest_pose(), root, mats);
  for (int i : subtree(root)) {
    const ModelNode& n = nodes[static_cast<size_t>(i)];
    if (n.mesh < 0 || static_cast<size_t>(n.mesh) >= meshes.size()) continue;
    for (const ModelPrimitive& p : meshes[static_cast<size_t>(n.mesh)].primitives) {
      if (!p.skinned || n.skin < 0) {
        b.add(p.bounds.transformed(mats[static_cast<size_t>(i)]));
        continue;
      }
      // A skinned mesh is where its joints put it, whatever its node's own transform says.
      joint_matrices(n.skin, mats, joints);
      for (const ModelVertex& v : p.vertices) {
        Vec3 pos{v.position[0], v.position[1], v.position[2]}, acc{};
        float total = 0;
        for (int k = 0; k < 4; ++k) {
          if (v.weights[k] <= 0 || v.joints[k] >= joints.size()) continue;
          acc += joints[v.joints[k]].transform_point(pos) * v.weights[k];
          total += v.weights[k];
        }
        // Dividing by the weight actually used makes up for skipped joints: with 0.5 and 0.25
        // kept, the sum is divided by 0.75. With none left the stored position counts.
        b.add(total > 0 ? acc / total : pos);
      }
    }
  }
  return b;
}

}  // namespace platform

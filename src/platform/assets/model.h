// A 3D model as loaded from a glTF file, in the engine's axes and ready to draw: nodes, meshes,
// materials, textures (still encoded), skins and animation clips. Plain CPU data, shared by every
// object that draws it, so the headless host can check what a scene refers to without a GPU.
//
// Axes: the engine is left-handed (x right, y up, z forward) and glTF is right-handed with the
// same up and forward, so the loader mirrors x: positions and normals (-x, y, z), rotations
// (x, -y, -z, w), and triangles re-wound so they still face outwards. glTF's +Z is the front.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/assets/animation_clip.h"
#include "platform/assets/mat4.h"
#include "platform/core/math.h"

namespace platform {

enum class AlphaMode { Opaque, Mask, Blend };

// One interleaved vertex; the GPU side uploads these as they are.
struct ModelVertex {
  float position[3] = {0, 0, 0};
  float normal[3] = {0, 1, 0};
  float uv[2] = {0, 0};
  float tangent[4] = {1, 0, 0, 1};  // xyz and the bitangent's sign
  uint8_t color[4] = {255, 255, 255, 255};
  uint16_t joints[4] = {0, 0, 0, 0};
  float weights[4] = {0, 0, 0, 0};
};

struct ModelTexture {
  std::string name;              // the image's name in the file, else its index as text
  std::vector<uint8_t> encoded;  // PNG or JPEG bytes as stored; the renderer decodes them
  std::string mime_type;
  // Sampler settings with glTF's (= GL's) numbers; 0 where the file says nothing.
  int wrap_s = 10497, wrap_t = 10497, mag_filter = 0, min_filter = 0;
};

struct ModelMaterial {
  std::string name;
  Color base_color{1, 1, 1, 1};  // linear
  float metallic = 1, roughness = 1;
  Vec3 emissive{};  // linear, already multiplied by any emissive strength
  // Indices into Model::textures, -1 for none.
  int base_color_texture = -1, metallic_roughness_texture = -1, normal_texture = -1, occlusion_texture = -1,
      emissive_texture = -1;
  float normal_scale = 1, occlusion_strength = 1;
  AlphaMode alpha_mode = AlphaMode::Opaque;
  float alpha_cutoff = 0.5f;
  bool double_sided = false;
};

struct Bounds {
  Vec3 min{1e30f, 1e30f, 1e30f}, max{-1e30f, -1e30f, -1e30f};
  bool empty() const { return min.x > max.x; }
  void add(Vec3 p);
  void add(const Bounds& b);
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return empty() ? Vec3{} : max - min; }
  // The box's corners through `m`, boxed again.
  Bounds transformed(const Mat4& m) const;
};

struct ModelPrimitive {
  std::vector<ModelVertex> vertices;
  std::vector<uint32_t> indices;  // triangles, wound like the engine's own meshes
  int material = -1;              // into Model::materials; -1: plain white, rough
  Bounds bounds;                  // of the positions as stored
  bool has_colors = false, has_tangents = false, skinned = false;
};

struct ModelMesh {
  std::string name;
  std::vector<ModelPrimitive> primitives;
};

struct ModelNode {
  std::string name;
  int parent = -1;
  std::vector<int> children;
  NodePose rest;  // the transform the file gives, relative to the parent
  int mesh = -1;
  int skin = -1;
};

struct ModelSkin {
  std::string name;
  std::vector<int> joints;         // node indices
  std::vector<Mat4> inverse_bind;  // one per joint
};

class Model {
 public:
  std::string file;  // as the scene names it
  std::vector<ModelNode> nodes;
  std::vector<int> roots;  // the default scene's root nodes
  std::vector<ModelMesh> meshes;
  std::vector<ModelMaterial> materials;
  std::vector<ModelTexture> textures;
  std::vector<ModelSkin> skins;
  std::vector<AnimationClip> clips;

  // The first node of that name, or -1.
  int find_node(std::string_view name) const;
  const AnimationClip* find_clip(std::string_view name) const;
  // A texture by its image name, or -1.
  int find_texture(std::string_view name) const;
  // The node and its descendants parents first; root -1 is every node of the scene.
  std::vector<int> subtree(int root) const;
  size_t triangle_count(int root = -1) const;

  Pose rest_pose() const;
  // Matrices of every node relative to `root`, as drawn when the root sits at an object's origin:
  // inverse(root's rest global) * node's global in `pose`. So the named node's own place in the
  // file is dropped, its descendants keep theirs, and an animated root moves relative to its rest.
  // root -1: model space.
  void node_matrices(const Pose& pose, int root, std::vector<Mat4>& out) const;
  // For skin `skin`: node matrix of each joint times its inverse bind matrix, the matrices a
  // skinned vertex is blended by.
  void joint_matrices(int skin, const std::vector<Mat4>& node_mats, std::vector<Mat4>& out) const;
  // Bounds of what `root` and its descendants draw at rest, in the frame node_matrices gives
  // (skinned meshes posed by their skins).
  Bounds bounds(int root = -1) const;

  // Filled by finish(): the rest-pose node matrices in model space, for objects that do not animate.
  const std::vector<Mat4>& rest_matrices() const { return rest_globals_; }
  // Call once the arrays are complete.
  void finish();

 private:
  std::vector<Mat4> rest_globals_;  // model space, rest pose
  // bounds() by root, worked out once: every scene load asks again for the same nodes.
  mutable std::unordered_map<int, Bounds> bounds_by_root_;
};

}  // namespace platform

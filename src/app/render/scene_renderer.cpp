// The 3D pass; see scene_renderer.h.
//
// Coordinates: the world is left-handed (x right, y up, z forward) and so is the camera's view
// space, which maps to clip space without a mirror. Meshes wind with cross(b - a, c - a) pointing
// outwards, which reads clockwise on screen in a left-handed space: hence glFrontFace(GL_CW).
// Models come in converted to the same axes and winding (platform/assets/model.h).
//
// One frame: fit the shadow maps (around the player, over the view); gather every model primitive
// and mesh primitive (culled against the view, and separately against the shadow boxes for
// casting); draw casters into the shadow maps; opaque and cut-out surfaces front to back; glows and blended surfaces
// back to front; copy the depth; particles; resolve into the window.
#include "app/render/scene_renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "platform/assets/animator.h"
#include "platform/assets/mesh_primitive.h"
#include "platform/assets/mesh_renderer.h"
#include "platform/assets/particle_system.h"
#include "platform/core/engine.h"
#include "platform/core/settings.h"

namespace render {
namespace {

using platform::Color;
using platform::Mat4;
using platform::Vec3;

// [SECTION] Maths ------------------------------------------------------------------------------

float to_linear(float c) {
  return std::pow(std::clamp(c, 0.0f, 1.0f), 2.2f);
}
Vec3 linear_rgb(Color c) {
  return {to_linear(c.r), to_linear(c.g), to_linear(c.b)};
}

struct Basis {
  Vec3 right, up, forward;
};
Basis basis_of(const platform::Quat& q) {
  return {q * Vec3::right(), q * Vec3::up(), q * Vec3::forward()};
}

// Left-handed perspective: view-space z in [near, far] goes to clip z in [-w, w].
Mat4 perspective(float fov_y_deg, float aspect, float near_clip, float far_clip) {
  Mat4 p;
  const float f = 1.0f / std::tan(fov_y_deg * platform::kDegToRad * 0.5f);
  std::fill(std::begin(p.m), std::end(p.m), 0.0f);
  p.m[0] = f / aspect;
  p.m[5] = f;
  p.m[10] = (far_clip + near_clip) / (far_clip - near_clip);
  p.m[11] = 1;
  p.m[14] = -2 * far_clip * near_clip / (far_clip - near_clip);
  return p;
}

Mat4 view_matrix(Vec3 eye, const Basis& b) {
  Mat4 v;
  const Vec3 rows[3] = {b.right, b.up, b.forward};
  for (int r = 0; r < 3; ++r) {
    v.at(r, 0) = rows[r].x;
    v.at(r, 1) = rows[r].y;
    v.at(r, 2) = rows[r].z;
    v.at(r, 3) = -platform::dot(rows[r], eye);
  }
  return v;
}

Mat4 object_matrix(const platform::SceneObject& o) {
  return Mat4::trs(o.position(), o.rotation(), o.lossy_scale());
}

// Inverse transpose of the upper 3 x 3, column-major, for normals.
void normal_matrix(const Mat4& m, float out[9]) {
  const Mat4 inv = m.inverse();
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) out[c * 3 + r] = inv.at(c, r);
}

float max_scale(const Mat4& m) {
  return std::max({m.transform_vector(Vec3::right()).length(), m.transform_vector(Vec3::up()).length(),
                   m.transform_vector(Vec3::forward()).length()});
}

// With TORVANE_RENDER_TIMING set, each phase of the frame is waited for (glFinish) and timed, and
// the averages over 200 frames are printed: where a software rasterizer's milliseconds go.
class PhaseTimer {
 public:
  explicit PhaseTimer(bool on) : on_(on) {}
  template <class Stats>
  void mark(const char* phase, const Stats& stats) {
    if (!on_) return;
    glFinish();
    const auto now = std::chrono::steady_clock::now();
    size_t i = 0;
    while (i < names_.size() && names_[i] != phase) ++i;
    if (i == names_.size()) names_.push_back(phase), ms_.push_back(0);
    ms_[i] += std::chrono::duration<double, std::milli>(now - last_).count();
    last_ = now;
    if (std::string(phase) != "end" || ++frames_ % 200 != 0) return;
    for (size_t k = 0; k < names_.size(); ++k) std::printf("%s %.2f  ", names_[k], ms_[k] / 200), ms_[k] = 0;
    std::printf("(ms; draws %d, shadow casters %d, triangles %d)\n", stats.draw_calls, stats.shadow_casters,
                stats.triangles);
  }

 private:
  bool on_;
  std::vector<const char*> names_;
  std::vector<double> ms_;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
  int frames_ = 0;
};

// [SECTION] Draws ------------------------------------------------------------------------------

struct SurfaceDraw {
  GLuint vao = 0;
  GLsizei count = 0;
  GLenum index_type = GL_UNSIGNED_SHORT;
  Mat4 model;
  float normal[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  unsigned features = 0;
  float base[4] = {1, 1, 1, 1};
  float material[4] = {0, 0.8f, 1, 1};  // metallic, roughness, normal scale, occlusion strength
  float emissive[3] = {0, 0, 0};
  float cutoff = 0.5f;
  GLuint textures[5] = {0, 0, 0, 0, 0};  // base, normal, metal-rough, occlusion, emissive
  int joints = -1;                       // into Frame::joint_sets
  unsigned casts = 0;                    // bits of the shadow maps it is drawn into this frame
  bool in_view = true, blended = false, additive = false, double_sided = false;
  bool faded = false;  // an opaque surface drawn see-through, standing between the camera and the player
  float depth = 0;     // view-space z of the bounds' centre
  int triangles = 0;
};

}  // namespace

struct SceneRenderer::Frame {
  int width = 0, height = 0;
  Mat4 view, proj, view_proj;
  Vec3 eye;
  Basis cam;
  float near_clip = 0.1f, far_clip = 500, fov = 60, tan_x = 1, tan_y = 1, widen_x = 1, widen_y = 1;
  double now = 0;
  Vec3 light_dir{0, -1, 0}, light_color{1, 1, 1};
  Vec3 sky{}, ground{}, fog_color{};
  float fog = 0.01f, exposure = 1;
  bool shadows = true;
  unsigned refresh = 0;  // bits of the shadow maps redrawn this frame (1 near, 2 far)
  // The sight line to the player, when he is in view: what it passes through is faded.
  bool fade_on = false;
  Vec3 fade_from[2]{}, fade_to[2]{};  // to his middle and to his head
  const platform::SceneObject* player = nullptr;
  float fade_step = 0;  // of the fade's 0..1 this frame
  uint64_t camera_id = 0;
  Vec3 shadow_rx{}, shadow_uy{}, shadow_f{};
  std::vector<SurfaceDraw> draws;
  std::vector<std::vector<Mat4>> joint_sets;
  std::set<GLuint> programs_set_up;

  // Bounding-sphere test against the view volume; `depth` gets the view-space z.
  bool visible(Vec3 centre, float radius, float& depth) const {
    const Vec3 d = centre - eye;
    const float x = platform::dot(d, cam.right), y = platform::dot(d, cam.up), z = platform::dot(d, cam.forward);
    depth = z;
    if (z < near_clip - radius || z > far_clip + radius) return false;
    if ((std::fabs(x) - z * tan_x) > radius * widen_x) return false;
    if ((std::fabs(y) - z * tan_y) > radius * widen_y) return false;
    return true;
  }
};

platform::Camera* active_camera(const platform::Engine& engine) {
  return platform::Camera::active(engine);
}

// [SECTION] Set-up ------------------------------------------------------------------------------

SceneRenderer::SceneRenderer() = default;

SceneRenderer::~SceneRenderer() {
  auto release = [](GpuMesh& m) {
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.ibo) glDeleteBuffers(1, &m.ibo);
  };
  for (auto& [k, m] : meshes_) release(m);
  for (auto& [k, m] : capsules_) release(m);
  if (white_) glDeleteTextures(1, &white_);
  if (dot_) glDeleteTextures(1, &dot_);
  if (particle_vao_) glDeleteVertexArrays(1, &particle_vao_);
  if (particle_vbo_) glDeleteBuffers(1, &particle_vbo_);
}

bool SceneRenderer::init(std::string& error) {
  const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string renderer = name ? name : "";
  for (const char* soft : {"llvmpipe", "softpipe", "SwiftShader", "Software", "swrast"})
    software_ = software_ || renderer.find(soft) != std::string::npos;
  // The variants every frame needs are built now, so a driver that rejects them fails at once.
  if (!shaders_.surface(kShadowed, error) || !shaders_.surface(kUnlit, error) || !shaders_.depth(0, error) ||
      !shaders_.depth(kSkinned, error) || !shaders_.surface(kShadowed | kSkinned | kBaseTexture, error) ||
      !shaders_.particles(error))
    return false;
  for (Shape s : {Shape::Box, Shape::Cylinder, Shape::Sphere, Shape::Plane, Shape::Quad})
    meshes_[s] = upload(build_mesh(s));
  const uint8_t white[4] = {255, 255, 255, 255};
  white_ = upload_texture(white, 1, 1, false);
  // The particles' soft dot: bright in the middle, gone at the rim.
  constexpr int kDot = 32;
  std::vector<uint8_t> dot(kDot * kDot * 4);
  for (int y = 0; y < kDot; ++y)
    for (int x = 0; x < kDot; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f) / kDot * 2 - 1,
                  dy = (static_cast<float>(y) + 0.5f) / kDot * 2 - 1;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float a = std::clamp(1.0f - r, 0.0f, 1.0f);
      uint8_t* p = &dot[static_cast<size_t>((y * kDot + x) * 4)];
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<uint8_t>(std::lround(a * a * (3 - 2 * a) * 255));
    }
  dot_ = upload_texture(dot.data(), kDot, kDot, false, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
  glGenVertexArrays(1, &particle_vao_);
  glGenBuffers(1, &particle_vbo_);
  glBindVertexArray(particle_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, particle_vbo_);
  constexpr GLsizei kStride = 9 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, kStride, nullptr);
  glVertexAttribDivisor(0, 1);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<void*>(4 * sizeof(float)));
  glVertexAttribDivisor(1, 1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<void*>(8 * sizeof(float)));
  glVertexAttribDivisor(2, 1);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return true;
}

SceneRenderer::GpuMesh SceneRenderer::upload(const MeshData& data) {
  GpuMesh m;
  glGenVertexArrays(1, &m.vao);
  glBindVertexArray(m.vao);
  glGenBuffers(1, &m.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &m.ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
               data.indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(kAttrPosition);
  glVertexAttribPointer(kAttrPosition, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(kAttrNormal);
  glVertexAttribPointer(kAttrNormal, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glBindVertexArray(0);
  m.count = static_cast<GLsizei>(data.indices.size());
  return m;
}

const SceneRenderer::GpuMesh& SceneRenderer::mesh_for(Shape shape, float capsule_height) {
  if (shape != Shape::Capsule) return meshes_.at(shape);
  int key = std::clamp(static_cast<int>(std::lround(capsule_height * 4)), 4, 40);
  auto it = capsules_.find(key);
  if (it == capsules_.end()) it = capsules_.emplace(key, upload(build_mesh(Shape::Capsule, key / 4.0f))).first;
  return it->second;
}

void SceneRenderer::note_error(const std::string& e) {
  if (last_error_.empty()) last_error_ = e;
}

// [SECTION] Gathering ---------------------------------------------------------------------------

namespace {

// Metres: pieces smaller than this across (as a bounding radius) cast no shadow.
constexpr float kSmallestCaster = 0.08f;

// Whether a sphere can throw a shadow into a fitted box (light space, the box's extent plus
// the reach towards the light).
bool in_shadow_box(const ShadowMap& sm, Vec3 rx, Vec3 uy, Vec3 f, Vec3 centre, float radius) {
  const Vec3 d = centre - sm.center();
  const float lim = sm.radius() + radius;
  if (std::fabs(platform::dot(d, rx)) > lim || std::fabs(platform::dot(d, uy)) > lim) return false;
  return platform::dot(d, f) < lim;
}

}  // namespace

namespace {

// How far a faded surface goes towards clear: it keeps a third of its cover.
constexpr float kFadeDepth = 0.7f;
// Metres: a piece larger than this across never fades.
constexpr float kLargestFaded = 6.0f;

// A box centred on the origin, one unit on each side: a primitive's mesh before its matrix.
const platform::Bounds& unit_box() {
  static const platform::Bounds box = [] {
    platform::Bounds b;
    b.add(Vec3{-0.5f, -0.5f, -0.5f});
    b.add(Vec3{0.5f, 0.5f, 0.5f});
    return b;
  }();
  return box;
}

// Whether the segment a..b passes through the box (slabs).
bool segment_hits(Vec3 a, Vec3 b, const platform::Bounds& box) {
  float t0 = 0, t1 = 1;
  const float from[3] = {a.x, a.y, a.z}, to[3] = {b.x, b.y, b.z};
  const float lo[3] = {box.min.x, box.min.y, box.min.z}, hi[3] = {box.max.x, box.max.y, box.max.z};
  for (int k = 0; k < 3; ++k) {
    const float d = to[k] - from[k];
    if (std::fabs(d) < 1e-6f) {
      if (from[k] < lo[k] || from[k] > hi[k]) return false;
      continue;
    }
    float u = (lo[k] - from[k]) / d, v = (hi[k] - from[k]) / d;
    if (u > v) std::swap(u, v);
    t0 = std::max(t0, u), t1 = std::min(t1, v);
    if (t0 > t1) return false;
  }
  return true;
}

void apply_fade(SurfaceDraw& d, float amount) {
  if (amount <= 0) return;
  d.blended = d.faded = true;
  d.base[3] *= 1.0f - kFadeDepth * amount;
}

}  // namespace

// An opaque surface whose world box the sight line to the player passes through turns
// see-through over a fifth of a second, and back once it is clear; it still casts its shadow.
float SceneRenderer::fade_amount(const Frame& f, uint64_t key, const platform::Bounds& world_box) {
  // A piece wider than a car is a building's (floor, walls) or many things merged under one
  // material across the room: its box says nothing about standing in the way.
  const Vec3 size = world_box.size();
  bool hit = f.fade_on && std::max({size.x, size.y, size.z}) < kLargestFaded;
  if (hit) {
    hit = false;
    for (int k = 0; k < 2 && !hit; ++k) hit = segment_hits(f.fade_from[k], f.fade_to[k], world_box);
  }
  auto it = fades_.find(key);
  if (!hit && it == fades_.end()) return 0;
  if (it == fades_.end()) it = fades_.emplace(key, Fade{}).first;
  Fade& fd = it->second;
  fd.amount = std::clamp(fd.amount + (hit ? f.fade_step : -f.fade_step), 0.0f, 1.0f);
  fd.frame = frames_;
  return fd.amount;
}

// The shadow maps redrawn this frame whose boxes a sphere can throw a shadow into.
unsigned SceneRenderer::cast_mask(const Frame& f, Vec3 centre, float radius) const {
  unsigned mask = 0;
  for (int k = 0; k < 2; ++k)
    if ((f.refresh & (1u << k)) && in_shadow_box(shadows_[k], f.shadow_rx, f.shadow_uy, f.shadow_f, centre, radius))
      mask |= 1u << k;
  return mask;
}

void SceneRenderer::collect_primitives(platform::Engine& engine, Frame& f) {
  const float t = static_cast<float>(engine.unscaled_time());
  for (platform::MeshPrimitive* mp : engine.find_objects_of_type<platform::MeshPrimitive>()) {
    if (!mp->enabled()) continue;
    const platform::SceneObject& o = *mp->object();
    // An object with a working model draws the model instead.
    if (auto* mr = o.get_component<platform::MeshRenderer>(); mr && mr->enabled() && mr->loaded()) continue;
    // A glow beside an emitter stood in for its particles before there were any: the particles
    // are drawn now.
    if (auto* ps = mp->glow ? o.get_component<platform::ParticleSystem>() : nullptr; ps && ps->enabled()) continue;
    auto shape = shape_from_name(mp->shape);
    if (!shape) continue;
    Vec3 s = platform::scale(o.lossy_scale(), mp->size);
    float capsule_height = 1;
    if (*shape == Shape::Plane) s.y = 1;
    if (*shape == Shape::Capsule) capsule_height = std::fabs(s.x) > 1e-6f ? std::max(1.0f, s.y / s.x) : 1.0f;
    const Vec3 pos = o.position();
    const float radius = 0.5f * s.length();
    SurfaceDraw d;
    d.in_view = f.visible(pos, radius, d.depth);
    d.casts = !mp->glow && mp->color.a > 0.99f && f.shadows ? cast_mask(f, pos, radius) : 0u;
    if (!d.in_view && !d.casts) {
      ++stats_.culled;
      continue;
    }
    if (!d.in_view) ++stats_.culled;
    const GpuMesh& m = mesh_for(*shape, capsule_height);
    d.vao = m.vao;
    d.count = m.count;
    d.index_type = GL_UNSIGNED_SHORT;
    d.triangles = m.count / 3;
    d.model = Mat4::trs(pos, o.rotation(), s);
    normal_matrix(d.model, d.normal);
    if (mp->glow) {
      // A slow pulse tells a zone apart from scenery; real time, so it breathes while paused.
      const float pulse = 0.75f + 0.25f * std::sin(t * 3.5f);
      d.features = kUnlit;
      d.base[0] = mp->color.r, d.base[1] = mp->color.g, d.base[2] = mp->color.b;
      d.base[3] = mp->color.a * 0.55f * pulse;
      d.blended = d.additive = true;
      d.double_sided = true;
    } else {
      const Vec3 c = linear_rgb(mp->color);
      d.base[0] = c.x, d.base[1] = c.y, d.base[2] = c.z, d.base[3] = mp->color.a;
      d.features = f.shadows ? kShadowed : 0u;
      d.blended = mp->color.a < 0.999f;
      d.double_sided = *shape == Shape::Plane;
      if (!d.blended && d.in_view && !(f.player && (&o == f.player || o.is_descendant_of(f.player))))
        apply_fade(d, fade_amount(f, reinterpret_cast<uintptr_t>(mp), unit_box().transformed(d.model)));
    }
    f.draws.push_back(d);
  }
}

void SceneRenderer::collect_models(platform::Engine& engine, Frame& f) {
  std::string error;
  std::vector<Mat4> joints;
  for (platform::MeshRenderer* mr : engine.find_objects_of_type<platform::MeshRenderer>()) {
    if (!mr->enabled() || !mr->resolve(error)) continue;
    const std::shared_ptr<const platform::Model>& model = mr->loaded();
    const platform::SceneObject& o = *mr->object();
    const Mat4 obj = object_matrix(o);
    // Culling by the whole renderer's rest bounds, widened for what its clips may swing out.
    const platform::Bounds& b = mr->bounds();
    if (b.empty()) continue;
    const bool animated = !model->clips.empty() && mr->find_animator();
    const Vec3 centre = obj.transform_point(b.center());
    const float radius = 0.5f * b.size().length() * max_scale(obj) * (animated ? 1.5f : 1.0f);
    float depth = 0;
    const bool in_view = f.visible(centre, radius, depth);
    const bool under_player = f.player && (&o == f.player || o.is_descendant_of(f.player));
    const unsigned casts = mr->castShadows && f.shadows ? cast_mask(f, centre, radius) : 0u;
    if (!in_view && !casts) {
      ++stats_.culled;
      continue;
    }
    ++stats_.models;
    GpuModels::Entry& gpu = models_.get(model);
    const std::vector<Mat4>& nodes = mr->node_matrices(f.now);
    if (nodes.size() != model->nodes.size()) continue;
    const bool override_color = mr->has_color_override();
    const Vec3 tint = linear_rgb(mr->color);
    GLuint override_tex = 0;
    if (mr->texture_index() >= 0)
      override_tex = models_.texture(gpu, *model, mr->texture_index(), true);
    else if (!mr->texture_file().empty())
      override_tex = models_.file_texture(mr->texture_file(), true);

    for (int ni : model->subtree(mr->root_node())) {
      const platform::ModelNode& node = model->nodes[static_cast<size_t>(ni)];
      if (node.mesh < 0) continue;
      int joint_set = -1;
      if (node.skin >= 0) {
        mr->joint_matrices(ni, joints);
        if (!joints.empty() && joints.size() <= static_cast<size_t>(kMaxJoints)) {
          f.joint_sets.push_back(joints);
          joint_set = static_cast<int>(f.joint_sets.size() - 1);
        }
      }
      const auto& prims = model->meshes[static_cast<size_t>(node.mesh)].primitives;
      for (size_t pi = 0; pi < prims.size(); ++pi) {
        const platform::ModelPrimitive& p = prims[pi];
        const GpuPrimitive& gp = gpu.meshes[static_cast<size_t>(node.mesh)][pi];
        if (!gp.vao) continue;
        SurfaceDraw d;
        d.vao = gp.vao;
        d.count = gp.count;
        d.index_type = gp.index_type;
        d.triangles = gp.count / 3;
        d.depth = depth;
        d.in_view = in_view;
        d.casts = casts;
        const bool skinned = p.skinned && joint_set >= 0;
        // A skinned mesh is where its joints put it: its node's own matrix does not apply.
        d.model = skinned ? obj : obj * nodes[static_cast<size_t>(ni)];
        platform::Bounds fade_box;  // a skinned mesh: the whole renderer's sphere, boxed
        fade_box.add(centre - Vec3{radius, radius, radius});
        fade_box.add(centre + Vec3{radius, radius, radius});
        if (!skinned) {
          // Each rigid piece on its own, so a big model (the workshop) sends only what is seen,
          // and specks (bolts, labels) throw no shadow worth its draw.
          const platform::Bounds wb = p.bounds.transformed(d.model);
          const Vec3 c = wb.center();
          const float r = 0.5f * wb.size().length();
          float piece_depth = depth;
          d.in_view = in_view && f.visible(c, r, piece_depth);
          d.depth = piece_depth;
          d.casts = casts && r > kSmallestCaster ? casts & cast_mask(f, c, r) : 0u;
          if (!d.in_view && !d.casts) {
            ++stats_.culled;
            continue;
          }
          fade_box = wb;
        }
        normal_matrix(d.model, d.normal);
        if (skinned) {
          d.joints = joint_set;
          d.features |= kSkinned;
        }
        static const platform::ModelMaterial kDefault = [] {
          platform::ModelMaterial m;
          m.metallic = 0;
          m.roughness = 0.8f;
          return m;
        }();
        const platform::ModelMaterial& mat =
            p.material >= 0 ? model->materials[static_cast<size_t>(p.material)] : kDefault;
        Color base = mat.base_color;
        if (override_color) base = {base.r * tint.x, base.g * tint.y, base.b * tint.z, base.a};
        d.base[0] = base.r, d.base[1] = base.g, d.base[2] = base.b, d.base[3] = base.a;
        d.material[0] = mat.metallic, d.material[1] = mat.roughness;
        d.material[2] = mat.normal_scale, d.material[3] = mat.occlusion_strength;
        d.emissive[0] = mat.emissive.x, d.emissive[1] = mat.emissive.y, d.emissive[2] = mat.emissive.z;
        d.cutoff = mat.alpha_cutoff;
        d.double_sided = mat.double_sided;
        const GLuint base_tex =
            override_tex ? override_tex : models_.texture(gpu, *model, mat.base_color_texture, true);
        const GLuint tex[5] = {base_tex, models_.texture(gpu, *model, mat.normal_texture, false),
                               models_.texture(gpu, *model, mat.metallic_roughness_texture, false),
                               models_.texture(gpu, *model, mat.occlusion_texture, false),
                               models_.texture(gpu, *model, mat.emissive_texture, true)};
        const unsigned bits[5] = {kBaseTexture, kNormalTexture, kMetalRoughTexture, kOcclusionTexture,
                                  kEmissiveTexture};
        for (int k = 0; k < 5; ++k) {
          d.textures[k] = tex[k];
          if (tex[k]) d.features |= bits[k];
        }
        if ((d.features & kNormalTexture) && !p.has_tangents) d.features &= ~kNormalTexture;
        if (mat.alpha_mode == platform::AlphaMode::Mask) d.features |= kAlphaMask;
        if (mat.alpha_mode == platform::AlphaMode::Blend) {
          d.blended = true;
          d.casts = 0;
        } else if (d.in_view && !under_player) {
          const uint64_t key = reinterpret_cast<uintptr_t>(mr) * 1000003u + static_cast<uint64_t>(ni) * 64u + pi;
          apply_fade(d, fade_amount(f, key, fade_box));
        }
        if (f.shadows) d.features |= kShadowed;
        f.draws.push_back(d);
      }
    }
  }
}

// [SECTION] Drawing ---------------------------------------------------------------------------

void SceneRenderer::draw_shadows(Frame& f, int map) {
  ShadowMap& shadow = shadows_[map];
  shadow.begin();
  std::string error;
  GLuint bound = 0;
  const DepthProgram* current = nullptr;
  for (const SurfaceDraw& d : f.draws) {
    if (!(d.casts & (1u << map)) || (d.blended && !d.faded)) continue;
    const DepthProgram* p = shaders_.depth(d.features, error);
    if (!p) {
      note_error(error);
      continue;
    }
    if (p != current) {
      current = p;
      glUseProgram(p->id);
      glUniformMatrix4fv(p->view_proj, 1, GL_FALSE, shadow.view_proj().m);
    }
    glUniformMatrix4fv(p->model, 1, GL_FALSE, d.model.m);
    if (d.joints >= 0 && p->joints >= 0) {
      const auto& js = f.joint_sets[static_cast<size_t>(d.joints)];
      glUniformMatrix4fv(p->joints, static_cast<GLsizei>(js.size()), GL_FALSE, js[0].m);
    }
    if (d.features & kAlphaMask) {
      glUniform4fv(p->base_color, 1, d.base);
      glUniform1f(p->alpha_cutoff, d.cutoff);
      glActiveTexture(GL_TEXTURE0 + kUnitBase);
      glBindTexture(GL_TEXTURE_2D, d.textures[0] ? d.textures[0] : white_);
      bound = 0;
    }
    if (d.vao != bound) {
      glBindVertexArray(d.vao);
      bound = d.vao;
    }
    glDrawElements(GL_TRIANGLES, d.count, d.index_type, nullptr);
    ++stats_.draw_calls;
    ++stats_.shadow_casters;
  }
  shadow.end();
}

void SceneRenderer::draw_surfaces(Frame& f, bool blended) {
  std::string error;
  const SurfaceProgram* current = nullptr;
  GLuint bound_tex[5] = {0, 0, 0, 0, 0};
  bool culling = true;
  glEnable(GL_CULL_FACE);
  int blend_mode = -1;
  for (const SurfaceDraw& d : f.draws) {
    if (!d.in_view || d.blended != blended) continue;
    const SurfaceProgram* p = shaders_.surface(d.features, error);
    if (!p) {
      note_error(error);
      continue;
    }
    if (p != current) {
      current = p;
      glUseProgram(p->id);
      if (f.programs_set_up.insert(p->id).second) {
        glUniformMatrix4fv(p->view_proj, 1, GL_FALSE, f.view_proj.m);
        // Without a player the near map is not fitted: a matrix of zeros puts every point on
        // its rim, so the receivers read the far map.
        static const Mat4 kNowhere = [] {
          Mat4 m;
          std::fill(std::begin(m.m), std::end(m.m), 0.0f);
          return m;
        }();
        glUniformMatrix4fv(p->shadow_matrix, 1, GL_FALSE, near_used_ ? shadows_[0].lookup().m : kNowhere.m);
        glUniformMatrix4fv(p->shadow_matrix_far, 1, GL_FALSE, shadows_[1].lookup().m);
        glUniform3f(p->light_dir, f.light_dir.x, f.light_dir.y, f.light_dir.z);
        glUniform3f(p->light_color, f.light_color.x, f.light_color.y, f.light_color.z);
        glUniform3f(p->sky, f.sky.x, f.sky.y, f.sky.z);
        glUniform3f(p->ground, f.ground.x, f.ground.y, f.ground.z);
        glUniform3f(p->eye, f.eye.x, f.eye.y, f.eye.z);
        glUniform1f(p->fog, f.fog);
        glUniform3f(p->fog_color, f.fog_color.x, f.fog_color.y, f.fog_color.z);
        glUniform1f(p->exposure, f.exposure);
        glUniform2f(p->shadow_texel, 1.0f / static_cast<float>(std::max(shadows_[0].size(), 1)),
                    1.0f / static_cast<float>(std::max(shadows_[1].size(), 1)));
        glUniform2f(p->normal_bias, shadows_[0].texel_world() * 1.5f, shadows_[1].texel_world() * 1.5f);
      }
    }
    if (blended) {
      const int mode = d.additive ? 1 : 0;
      if (mode != blend_mode) {
        blend_mode = mode;
        glBlendFunc(GL_SRC_ALPHA, d.additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
      }
    }
    if (d.double_sided == culling) {
      culling = !d.double_sided;
      if (culling)
        glEnable(GL_CULL_FACE);
      else
        glDisable(GL_CULL_FACE);
    }
    glUniformMatrix4fv(p->model, 1, GL_FALSE, d.model.m);
    glUniformMatrix3fv(p->normal_matrix, 1, GL_FALSE, d.normal);
    glUniform4fv(p->base_color, 1, d.base);
    glUniform4fv(p->material, 1, d.material);
    glUniform3fv(p->emissive, 1, d.emissive);
    if (d.features & kAlphaMask) glUniform1f(p->alpha_cutoff, d.cutoff);
    if (d.joints >= 0 && p->joints >= 0) {
      const auto& js = f.joint_sets[static_cast<size_t>(d.joints)];
      glUniformMatrix4fv(p->joints, static_cast<GLsizei>(js.size()), GL_FALSE, js[0].m);
    }
    for (int k = 0; k < 5; ++k) {
      if (d.textures[k] && d.textures[k] != bound_tex[k]) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(k));
        glBindTexture(GL_TEXTURE_2D, d.textures[k]);
        bound_tex[k] = d.textures[k];
      }
    }
    glBindVertexArray(d.vao);
    glDrawElements(GL_TRIANGLES, d.count, d.index_type, nullptr);
    ++stats_.draw_calls;
    ++stats_.meshes;
    stats_.triangles += d.triangles;
  }
  glEnable(GL_CULL_FACE);
}

void SceneRenderer::draw_particles(platform::Engine& engine, Frame& f) {
  struct Batch {
    platform::ParticleSystem* system;
    float depth;
  };
  std::vector<Batch> batches;
  for (platform::ParticleSystem* ps : engine.find_objects_of_type<platform::ParticleSystem>()) {
    if (!ps->enabled()) continue;
    ps->simulate_to(f.now);
    if (ps->particles().empty()) continue;
    float depth = 0;
    f.visible(ps->object()->position(), 1.0f, depth);
    batches.push_back({ps, depth});
  }
  if (batches.empty()) return;
  // Blended systems far to near, then the additive ones (their order does not matter).
  std::sort(batches.begin(), batches.end(), [](const Batch& a, const Batch& b) {
    if (a.system->additive != b.system->additive) return !a.system->additive;
    return a.depth > b.depth;
  });
  std::string error;
  const ParticleProgram* p = shaders_.particles(error);
  if (!p) {
    note_error(error);
    return;
  }
  if (soft_particles_) target_.copy_depth();
  glUseProgram(p->id);
  glUniformMatrix4fv(p->view_proj, 1, GL_FALSE, f.view_proj.m);
  glUniform3f(p->cam_right, f.cam.right.x, f.cam.right.y, f.cam.right.z);
  glUniform3f(p->cam_up, f.cam.up.x, f.cam.up.y, f.cam.up.z);
  glUniform2f(p->depth_params, f.near_clip, f.far_clip);
  glUniform2f(p->viewport, static_cast<float>(f.width), static_cast<float>(f.height));
  glUniform1f(p->softness, 0.25f);
  glUniform1f(p->outline, 0);
  glActiveTexture(GL_TEXTURE0 + kUnitSceneDepth);
  glBindTexture(GL_TEXTURE_2D, soft_particles_ ? target_.depth_texture() : target_.far_texture());
  glActiveTexture(GL_TEXTURE0 + kUnitBase);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  glBindVertexArray(particle_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, particle_vbo_);
  std::vector<float> data;
  std::vector<const platform::Particle*> order;
  for (const Batch& b : batches) {
    const platform::ParticleSystem& ps = *b.system;
    order.clear();
    for (const platform::Particle& q : ps.particles()) order.push_back(&q);
    if (!ps.additive) {
      auto depth_of = [&](const platform::Particle* q) { return platform::dot(q->position - f.eye, f.cam.forward); };
      std::sort(order.begin(), order.end(),
                [&](const platform::Particle* a, const platform::Particle* c) { return depth_of(a) > depth_of(c); });
    }
    data.clear();
    for (const platform::Particle* q : order) {
      const Color c = ps.color_of(*q);
      data.insert(data.end(),
                  {q->position.x, q->position.y, q->position.z, ps.size_of(*q), c.r, c.g, c.b, c.a, q->spin});
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STREAM_DRAW);
    GLuint tex = ps.texture.empty() ? 0 : models_.file_texture(engine.asset_path("models/" + ps.texture), false);
    glBindTexture(GL_TEXTURE_2D, tex ? tex : dot_);
    if (ps.additive && ps.outline > 0) {
      glUniform1f(p->outline, std::min(ps.outline, 1.0f));
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(order.size()));
      glUniform1f(p->outline, 0);
      ++stats_.draw_calls;
    }
    glBlendFunc(GL_SRC_ALPHA, ps.additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(order.size()));
    ++stats_.draw_calls;
    stats_.particles += static_cast<int>(order.size());
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

// [SECTION] Frame ------------------------------------------------------------------------------

// Which shadow maps this frame redraws, and where their boxes go. The near map covers a sphere
// around the player in fine texels, so the mechanic and what he works on get crisp, stable
// shadows at the gameplay camera's distance; the far map covers the view out to the shadow
// distance. A software rasterizer redraws the near map every other frame and the far one every
// fourth, on frames of their own: what casts moves little in a thirtieth of a second, and the
// receivers always read a map with the matrix it was drawn with.
void SceneRenderer::fit_shadows(platform::Engine& engine, Frame& f, float aspect) {
  const auto& settings = engine.service<platform::Settings>();
  std::string error;
  const int size = std::clamp(settings.get_int("shell.shadow_map_size", 1024), 128, 4096);
  for (ShadowMap& map : shadows_)
    if (!map.ensure(size, error)) {
      note_error(error);
      f.shadows = false;
      for (bool& fresh : shadow_fresh_) fresh = false;
      return;
    }
  const int interval = std::max(1, settings.get_int("shell.shadow_interval", software_ ? 2 : 1));
  const int far_interval = std::max(1, settings.get_int("shell.shadow_far_interval", software_ ? 2 * interval : 1));
  // A cut to another camera (cutscenes, close-ups) redraws both at once.
  const uint64_t camera_id = f.camera_id;
  if (camera_id != shadow_camera_) shadow_fresh_[0] = shadow_fresh_[1] = false;
  shadow_camera_ = camera_id;
  const int intervals[2] = {interval, far_interval};
  for (int k = 0; k < 2; ++k) {
    if (shadow_fresh_[k] && ++shadow_age_[k] < intervals[k]) continue;
    shadow_age_[k] = 0;
    shadow_fresh_[k] = true;
    f.refresh |= 1u << k;
  }
  // Staggered, so a frame redraws one map at most when they are not redrawn every frame.
  if (f.refresh == 3u && interval > 1) shadow_age_[1] = -1;

  const Vec3 light = f.light_dir;
  if (f.refresh & 2u) {
    const float distance = std::min(f.far_clip, static_cast<float>(settings.get_double("shell.shadow_distance", 20)));
    shadows_[1].fit(f.eye, f.cam.right, f.cam.up, f.cam.forward, f.fov, aspect, f.near_clip, distance, light);
  }
  if (f.refresh & 1u) {
    const float radius = static_cast<float>(settings.get_double("shell.shadow_near_radius", 5));
    const platform::SceneObject* player = radius > 0 ? engine.find_with_tag("Player") : nullptr;
    near_used_ = player && player->active_in_hierarchy();
    if (near_used_) {
      // Centred a little towards the camera from the player's middle, so the floor between them,
      // large on screen, is in the fine texels too.
      const Vec3 middle = player->position() + Vec3{0, 0.8f, 0};
      Vec3 towards = f.eye - middle;
      towards.y = 0;
      const float reach = std::min(towards.length(), radius) * 0.3f;
      shadows_[0].fit_sphere(middle + (towards.length() > 1e-3f ? towards.normalized() * reach : Vec3{}), radius,
                             light);
    }
    if (!near_used_) f.refresh &= ~1u;
  }
  f.shadow_f = shadows_[1].light_dir();
  const Vec3 helper = std::fabs(f.shadow_f.y) > 0.95f ? Vec3::forward() : Vec3::up();
  f.shadow_rx = platform::cross(helper, f.shadow_f).normalized();
  f.shadow_uy = platform::cross(f.shadow_f, f.shadow_rx);
}

void SceneRenderer::render(platform::Engine& engine, int width, int height, GLuint window_fbo) {
  stats_ = {};
  ++frames_;
  if (width <= 0 || height <= 0) return;
  const auto& settings = engine.service<platform::Settings>();
  std::string error;
  // Multisampling on a software rasterizer shades every sample: it is off there unless asked for.
  const int samples = settings.get_int("shell.msaa", software_ ? 0 : 4);
  // Particles in the air are softened against the scene's depth in a texture, which only an
  // off-screen target gives; without multisampling that costs a software rasterizer two copies
  // of the frame, so there they are drawn unsoftened unless asked for.
  soft_particles_ = settings.get_bool("shell.soft_particles", !software_ || samples > 1);
  bool particles = false;
  for (platform::ParticleSystem* ps : engine.find_objects_of_type<platform::ParticleSystem>())
    particles = particles || (ps->enabled() && (ps->is_playing() || !ps->particles().empty()));
  // The graphics presets draw the 3D pass at a share of the window's pixels (half at the least)
  // and stretch it over the window; the UI stays sharp at the full size.
  const double scale = std::clamp(settings.get_double("shell.render_scale", 1.0), 0.5, 1.0);
  const int out_width = width, out_height = height;
  width = std::max(1, static_cast<int>(std::lround(width * scale)));
  height = std::max(1, static_cast<int>(std::lround(height * scale)));
  if (!target_.ensure(width, height, samples, particles && soft_particles_, window_fbo, error, out_width, out_height)) {
    note_error(error);
    target_.ensure(width, height, 0, false, window_fbo, error, out_width, out_height);
  }
  platform::Camera* camera = active_camera(engine);
  const Color bg = camera ? camera->background : Color{0.08f, 0.09f, 0.11f, 1};
  target_.bind();
  glDepthMask(GL_TRUE);
  glClearColor(bg.r, bg.g, bg.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!camera) {
    target_.finish();
    return;
  }

  Frame f;
  f.width = width, f.height = height;
  f.now = engine.time();
  const platform::SceneObject& cam_obj = *camera->object();
  f.eye = cam_obj.position();
  f.camera_id = camera->id();
  f.cam = basis_of(cam_obj.rotation());
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  f.near_clip = std::max(camera->nearClip, 0.01f);
  f.far_clip = std::max(camera->farClip, f.near_clip + 0.1f);
  f.fov = std::clamp(camera->fieldOfView, 1.0f, 179.0f);
  f.view = view_matrix(f.eye, f.cam);
  f.proj = perspective(f.fov, aspect, f.near_clip, f.far_clip);
  f.view_proj = f.proj * f.view;
  f.tan_y = std::tan(f.fov * platform::kDegToRad * 0.5f), f.tan_x = f.tan_y * aspect;
  f.widen_x = std::sqrt(1 + f.tan_x * f.tan_x), f.widen_y = std::sqrt(1 + f.tan_y * f.tan_y);

  // The scene's first directional light; a soft key light from the upper left when it has none.
  f.light_dir = (platform::Quat::euler(50, -30, 0) * Vec3::forward()).normalized();
  Color light_color{1, 0.96f, 0.9f, 1};
  float intensity = 1.0f;
  for (platform::Light* l : engine.find_objects_of_type<platform::Light>()) {
    if (!l->enabled() || l->kind != "directional") continue;
    f.light_dir = l->object()->forward().normalized();
    light_color = l->color;
    intensity = l->intensity;
    break;
  }
  f.light_color = linear_rgb(light_color) * (intensity * 1.9f);
  f.sky = {0.22f, 0.24f, 0.28f};
  f.ground = {0.09f, 0.085f, 0.08f};
  f.fog_color = linear_rgb(bg);
  f.fog = static_cast<float>(settings.get_double("shell.fog_density", 0.01));
  f.exposure = static_cast<float>(settings.get_double("shell.exposure", 0.85));
  f.shadows = settings.get_bool("shell.shadows", true);
  if (f.shadows) fit_shadows(engine, f, aspect);
  if (!f.shadows) shadow_fresh_[0] = shadow_fresh_[1] = false;
  // What stands between the camera and the player, while he is in view, is faded; whatever he
  // carries or touches (the last half metre of the line) is not.
  if (platform::SceneObject* player = engine.find_with_tag("Player"); player && player->active_in_hierarchy()) {
    f.player = player;
    const Vec3 middle = player->position() + Vec3{0, 0.9f, 0};
    float depth = 0;
    if (settings.get_bool("shell.fade_blockers", true) && f.visible(middle, 0.3f, depth) &&
        (middle - f.eye).length() > 1.0f) {
      f.fade_on = true;
      const Vec3 ends[2] = {middle, player->position() + Vec3{0, 1.6f, 0}};
      for (int k = 0; k < 2; ++k) {
        const Vec3 dir = (ends[k] - f.eye).normalized();
        f.fade_from[k] = f.eye + dir * 0.1f;
        f.fade_to[k] = ends[k] - dir * 0.5f;
      }
    }
  }
  f.fade_step = static_cast<float>(std::clamp(engine.unscaled_delta_time(), 0.0, 0.1)) / 0.2f;

  static PhaseTimer timer(std::getenv("TORVANE_RENDER_TIMING") != nullptr);
  auto tick = [&](const char* phase) { timer.mark(phase, stats_); };
  tick("outside");  // the rest of the frame: engine, UI, swap
  collect_models(engine, f);
  collect_primitives(engine, f);
  if (see_through_copies_) {
    for (size_t i = 0, n = f.draws.size(); i < n; ++i) {
      if (f.draws[i].blended || !f.draws[i].in_view) continue;
      SurfaceDraw copy = f.draws[i];
      copy.casts = 0;
      apply_fade(copy, 0.5f);
      f.draws.push_back(copy);
    }
  }
  // Opaque front to back, so the depth test rejects hidden pixels before they are shaded (a
  // software rasterizer pays for every shaded pixel); blended back to front.
  std::stable_sort(f.draws.begin(), f.draws.end(), [](const SurfaceDraw& a, const SurfaceDraw& b) {
    if (a.blended != b.blended) return !a.blended;
    return a.blended ? a.depth > b.depth : a.depth < b.depth;
  });

  // Meshes without the attribute arrays read these.
  glVertexAttrib4f(kAttrUv, 0, 0, 0, 0);
  glVertexAttrib4f(kAttrTangent, 1, 0, 0, 1);
  glVertexAttrib4f(kAttrColor, 1, 1, 1, 1);
  glVertexAttrib4f(kAttrJoints, 0, 0, 0, 0);
  glVertexAttrib4f(kAttrWeights, 1, 0, 0, 0);

  tick("collect");
  if (f.refresh) {
    for (int k = 0; k < 2; ++k)
      if (f.refresh & (1u << k)) draw_shadows(f, k);
    tick("shadows");
    target_.bind();
  }
  glActiveTexture(GL_TEXTURE0 + kUnitShadow);
  glBindTexture(GL_TEXTURE_2D, f.shadows ? shadows_[0].texture() : 0);
  glActiveTexture(GL_TEXTURE0 + kUnitShadowFar);
  glBindTexture(GL_TEXTURE_2D, f.shadows ? shadows_[1].texture() : 0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  draw_surfaces(f, false);
  tick("opaque");
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  draw_surfaces(f, true);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  tick("blend");
  draw_particles(engine, f);
  tick("particles");

  glBindVertexArray(0);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  for (GLint unit : {kUnitShadow, kUnitShadowFar}) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glActiveTexture(GL_TEXTURE0);
  glUseProgram(0);
  target_.finish();
  tick("end");
  if (frames_ % 600 == 0) models_.collect();
  // Surfaces not drawn this frame (gone, or out of view) start clear when they come back.
  for (auto it = fades_.begin(); it != fades_.end();)
    it = it->second.frame == frames_ ? std::next(it) : fades_.erase(it);
  if (!last_error_.empty() && !error_logged_) {
    engine.log().error("shell: renderer: " + last_error_);
    error_logged_ = true;
  }
}

}  // namespace render

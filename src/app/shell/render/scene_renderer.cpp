// The 3D pass; see scene_renderer.h.
//
// Coordinates: the world is left-handed (x right, y up, z forward) and so is the camera's view
// space, which maps to clip space without a mirror. Meshes wind with cross(b - a, c - a) pointing
// outwards, which reads clockwise on screen in a left-handed space: hence glFrontFace(GL_CW).
#include "app/shell/render/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/assets/mesh_primitive.h"
#include "platform/assets/particle_system.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"

namespace shell {
namespace {

using platform::Vec3;

// [SECTION] Matrices (column-major, as GL reads them) -------------------------------------------

struct Mat4 {
  // Row r of column c is m[c * 4 + r], so a translation sits in 12, 13 and 14. All entries start
  // at 0, and the builders below set only the others.
  float m[16] = {};
};

// The product applies b first and then a, so the projection goes on the left of the view, and the
// view on the left of the model.
Mat4 mul(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[k * 4 + row] * b.m[c * 4 + k];
      r.m[c * 4 + row] = s;
    }
  return r;
}

// Left-handed perspective: view-space z in [near, far] goes to clip z in [-w, w].
Mat4 perspective(float fov_y_deg, float aspect, float near_clip, float far_clip) {
  Mat4 p;
  float f = 1.0f / std::tan(fov_y_deg * platform::kDegToRad * 0.5f);
  p.m[0] = f / aspect;
  p.m[5] = f;
  // With near 1 and far 3 this is 2 and the offset below is -3: depth 1 gives z = -1 with w = 1,
  // and depth 3 gives z = 3 with w = 3, the two ends of the clip range.
  p.m[10] = (far_clip + near_clip) / (far_clip - near_clip);
  // Copies view z into w for the perspective divide. It is positive because the camera looks along
  // +z.
  p.m[11] = 1;
  p.m[14] = -2 * far_clip * near_clip / (far_clip - near_clip);
  return p;
}

// The object's own axes in world space. They must be of unit length and at right angles, as the
// view matrix uses them as the inverse of the rotation.
struct Basis {
  Vec3 right, up, forward;
};
Basis basis_of(const platform::Quat& q) {
  return {q * Vec3::right(), q * Vec3::up(), q * Vec3::forward()};
}

// The camera's axes become rows, so multiplying a point takes its dot product with each axis. The
// last column shifts the eye to the origin.
Mat4 view_matrix(Vec3 eye, const Basis& b) {
  Mat4 v;
  const Vec3 rows[3] = {b.right, b.up, b.forward};
  for (int r = 0; r < 3; ++r) {
    v.m[0 + r] = rows[r].x;
    v.m[4 + r] = rows[r].y;
    v.m[8 + r] = rows[r].z;
    v.m[12 + r] = -platform::dot(rows[r], eye);
  }
  v.m[15] = 1;
  return v;
}

// Scales along the object's own axes first, then rotates, then moves to pos.
Mat4 model_matrix(Vec3 pos, const Basis& b, Vec3 s) {
  Mat4 m;
  const Vec3 cols[3] = {b.right * s.x, b.up * s.y, b.forward * s.z};
  for (int c = 0; c < 3; ++c) {
    m.m[c * 4 + 0] = cols[c].x;
    m.m[c * 4 + 1] = cols[c].y;
    m.m[c * 4 + 2] = cols[c].z;
  }
  m.m[12] = pos.x;
  m.m[13] = pos.y;
  m.m[14] = pos.z;
  m.m[15] = 1;
  return m;
}

// Inverse transpose of rotation * scale: the rotation with each axis divided by its scale.
void normal_matrix(const Basis& b, Vec3 s, float out[9]) {
  // A shape flattened to zero on one axis gets a large finite factor instead of infinity. The size
  // does no harm, since the vertex shader normalizes the result.
  auto inv = [](float v) { return std::fabs(v) < 1e-6f ? 1e6f : 1.0f / v; };
  const Vec3 cols[3] = {b.right * inv(s.x), b.up * inv(s.y), b.forward * inv(s.z)};
  for (int c = 0; c < 3; ++c) {
    out[c * 3 + 0] = cols[c].x;
    out[c * 3 + 1] = cols[c].y;
    out[c * 3 + 2] = cols[c].z;
  }
}

// [SECTION] Shaders ---------------------------------------------------------------------------

// Lit per vertex: the shapes are flat-faced or finely divided, so it looks the same as per pixel,
// and a software rasterizer then shades each pixel with one interpolated colour.
const char* kVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
uniform mat4 u_mvp;
uniform mat3 u_normal;
uniform vec4 u_color;
uniform vec3 u_light_dir;    // direction the light travels, world space
uniform vec3 u_light_color;
uniform vec3 u_sky;
uniform vec3 u_ground;
uniform float u_unlit;       // 1: glow and particles ignore the light
out vec4 v_color;
out vec2 v_local;
void main() {
  vec3 n = normalize(u_normal * a_normal);
  float diffuse = max(dot(n, -u_light_dir), 0.0);
  vec3 ambient = mix(u_ground, u_sky, n.y * 0.5 + 0.5);
  vec3 lit = u_color.rgb * (ambient + u_light_color * diffuse);
  v_color = vec4(mix(lit, u_color.rgb, u_unlit), u_color.a);
  v_local = a_position.xy;
  gl_Position = u_mvp * vec4(a_position, 1.0);
}
)";

// On a round sprite the alpha is full up to 0.3 from the centre and fades to nothing at 0.5; at
// 0.4 it is (0.5 - 0.4) * 5 = 0.5.
const char* kFragment = R"(
in vec4 v_color;
in vec2 v_local;
uniform float u_round;       // 1: a round soft sprite cut from the quad
out vec4 o_color;
void main() {
  float a = v_color.a;
  if (u_round > 0.5) a *= clamp((0.5 - length(v_local)) * 5.0, 0.0, 1.0);
  o_color = vec4(v_color.rgb, a);
}
)";

// [SECTION] Frame ------------------------------------------------------------------------------

enum class Blend { Alpha, Additive };

// One queued draw call. mesh points into the renderer's mesh maps and has to stay valid until the
// draw is submitted, even when a later object adds a new capsule.
struct Draw {
  const void* mesh;
  Mat4 model;
  float normal[9];
  platform::Color color;
  bool unlit;
  bool round;
  Blend blend;
  float depth;  // view-space z, for sorting the translucent ones back to front
};

// Scrambles the bits so that neighbouring seeds give unrelated values, yet the same seed gives the
// same value every frame. The low 24 bits fit a float exactly, and dividing by 2^24 keeps the
// result below 1.
float hash01(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return static_cast<float>(x & 0xffffff) / 16777216.0f;
}

}  // namespace

platform::Camera* active_camera(const platform::Engine& engine) {
  return platform::Camera::active(engine);
}

// Needs the GL context that made these objects to be current. Zero names are skipped, so a
// renderer whose init failed or never ran can be destroyed as well.
SceneRenderer::~SceneRenderer() {
  auto release = [](GpuMesh& m) {
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.ibo) glDeleteBuffers(1, &m.ibo);
  };
  for (auto& [k, m] : meshes_) release(m);
  for (auto& [k, m] : capsules_) release(m);
  if (program_) glDeleteProgram(program_);
}

bool SceneRenderer::init(std::string& error) {
  program_ = build_program(kVertex, kFragment, error);
  if (!program_) return false;
  u_mvp_ = glGetUniformLocation(program_, "u_mvp");
  u_normal_ = glGetUniformLocation(program_, "u_normal");
  u_color_ = glGetUniformLocation(program_, "u_color");
  u_light_dir_ = glGetUniformLocation(program_, "u_light_dir");
  u_light_color_ = glGetUniformLocation(program_, "u_light_color");
  u_sky_ = glGetUniformLocation(program_, "u_sky");
  u_ground_ = glGetUniformLocation(program_, "u_ground");
  u_unlit_ = glGetUniformLocation(program_, "u_unlit");
  u_round_ = glGetUniformLocation(program_, "u_round");
  // Every shape but the capsule has one fixed mesh, made here because mesh_for looks it up with
  // at(). Capsules depend on their height and are made on first use.
  for (Shape s : {Shape::Box, Shape::Cylinder, Shape::Sphere, Shape::Plane, Shape::Quad})
    meshes_[s] = upload(build_mesh(s));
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
  // The vertex array remembers the index buffer bound while it is active, so it must be bound
  // before this and unbound only after the attributes are set.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  // Indices are 16 bits wide, matching GL_UNSIGNED_SHORT in the draw call, so one mesh can address
  // at most 65536 vertices.
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
               data.indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glBindVertexArray(0);
  m.count = static_cast<GLsizei>(data.indices.size());
  return m;
}

const SceneRenderer::GpuMesh& SceneRenderer::mesh_for(Shape shape, float capsule_height) {
  if (shape != Shape::Capsule) return meshes_.at(shape);
  // Heights are rounded to quarters and kept from 1 to 10, which limits the cache to 37 meshes. A
  // height of 2.3 becomes key 9 and shares the mesh of 2.25.
  int key = std::clamp(static_cast<int>(std::lround(capsule_height * 4)), 4, 40);
  auto it = capsules_.find(key);
  if (it == capsules_.end()) it = capsules_.emplace(key, upload(build_mesh(Shape::Capsule, key / 4.0f))).first;
  return it->second;
}

// Draws one frame in three stages: collect visible meshes and particles into two lists, sort them
// by depth, then submit the opaque list and after it the translucent one. It expects init to have
// succeeded and leaves blending, culling and depth testing off.
void SceneRenderer::render(const platform::Engine& engine, int width, int height) {
  stats_ = {};
  glViewport(0, 0, width, height);
  platform::Camera* camera = active_camera(engine);
  platform::Color bg = camera ? camera->background : platform::Color{0.08f, 0.09f, 0.11f, 1};
  glClearColor(bg.r, bg.g, bg.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Comes after the clear, so a scene without a camera still shows a plain background instead of
  // the last frame. It also keeps a zero height out of the aspect ratio.
  if (!camera || width <= 0 || height <= 0) return;

  const platform::SceneObject& cam_obj = *camera->object();
  const Vec3 eye = cam_obj.position();
  const Basis cam = basis_of(cam_obj.rotation());
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  // These limits keep the projection finite: near stays above 0, far stays beyond near, and the
  // tangent of half the angle never reaches 0 or 90 degrees.
  const float near_clip = std::max(camera->nearClip, 0.01f);
  const float far_clip = std::max(camera->farClip, near_clip + 0.1f);
  const float fov = std::clamp(camera->fieldOfView, 1.0f, 179.0f);
  const Mat4 view = view_matrix(eye, cam);
  const Mat4 view_proj = mul(perspective(fov, aspect, near_clip, far_clip), view);
  const float tan_y = std::tan(fov * platform::kDegToRad * 0.5f), tan_x = tan_y * aspect;
  // The sides of the view slant, so a sphere touches them further out than its radius. At 90
  // degrees and aspect 1 the factor is 1.41: a sphere of radius 1 at depth 5 stays visible up to x
  // = 6.41.
  const float widen_x = std::sqrt(1 + tan_x * tan_x), widen_y = std::sqrt(1 + tan_y * tan_y);

  // Bounding-sphere test against the view volume; returns the view-space depth.
  auto visible = [&](Vec3 centre, float radius, float& depth) {
    Vec3 d = centre - eye;
    float x = platform::dot(d, cam.right), y = platform::dot(d, cam.up), z = platform::dot(d, cam.forward);
    depth = z;
    if (z < near_clip - radius || z > far_clip + radius) return false;
    if ((std::fabs(x) - z * tan_x) > radius * widen_x) return false;
    if ((std::fabs(y) - z * tan_y) > radius * widen_y) return false;
    return true;
  };

  std::vector<Draw> opaque, translucent;
  for (platform::MeshPrimitive* mp : engine.find_objects_of_type<platform::MeshPrimitive>()) {
    if (!mp->enabled()) continue;
    auto shape = shape_from_name(mp->shape);
    if (!shape) continue;
    const platform::SceneObject& o = *mp->object();
    Vec3 s = platform::scale(o.lossy_scale(), mp->size);
    float capsule_height = 1;
    if (*shape == Shape::Plane) s.y = 1;
    // Capsules are chosen by height over width: 0.5 wide and 1.5 high asks for 3. Anything
    // flatter, or with almost no width, uses 1.
    if (*shape == Shape::Capsule) capsule_height = std::fabs(s.x) > 1e-6f ? std::max(1.0f, s.y / s.x) : 1.0f;
    Vec3 pos = o.position();
    float depth = 0;
    // Half the diagonal of a box of size s, which encloses that box however it is turned.
    if (!visible(pos, 0.5f * s.length(), depth)) {
      ++stats_.culled;
      continue;
    }
    Draw d;
    d.mesh = &mesh_for(*shape, capsule_height);
    Basis b = basis_of(o.rotation());
    d.model = model_matrix(pos, b, s);
    normal_matrix(b, s, d.normal);
    d.color = mp->color;
    d.unlit = mp->glow;
    d.round = false;
    d.blend = mp->glow ? Blend::Additive : Blend::Alpha;
    d.depth = depth;
    if (mp->glow) {
      // A slow pulse tells a zone apart from scenery; real time, so it breathes while paused.
      float pulse = 0.75f + 0.25f * std::sin(static_cast<float>(engine.unscaled_time()) * 3.5f);
      // The pulse runs from 0.5 to 1, so a glow shows between 27.5% and 55% of its own alpha.
      d.color.a *= 0.55f * pulse;
    }
    (mp->glow || d.color.a < 0.999f ? translucent : opaque).push_back(d);
    ++stats_.meshes;
  }

  const float t = static_cast<float>(engine.unscaled_time());
  const GpuMesh& quad = meshes_.at(Shape::Quad);
  for (platform::ParticleSystem* ps : engine.find_objects_of_type<platform::ParticleSystem>()) {
    if (!ps->enabled() || !ps->is_playing()) continue;
    const platform::SceneObject& o = *ps->object();
    const Basis ob = basis_of(o.rotation());
    const Vec3 origin = o.position();
    const Vec3 ls = o.lossy_scale();
    // Follows the average scale of the object, with a floor of 0.2: the sprite size is 0.09 at
    // scale 1 and never under 0.018.
    const float size = 0.09f * std::max(0.2f, (std::fabs(ls.x) + std::fabs(ls.y) + std::fabs(ls.z)) / 3);
    constexpr int kSprites = 16;
    for (int i = 0; i < kSprites; ++i) {
      // No particle is stored between frames. The id and sprite number fix each sprite's direction
      // and offset, and the clock alone moves it.
      const uint64_t seed = ps->id() * 131 + static_cast<uint64_t>(i) * 7;
      // Age from 0 to 1, starting over about every 0.77 s. The hash staggers the sprites so they
      // do not all restart together.
      float phase = std::fmod(t * 1.3f + hash01(seed), 1.0f);
      Vec3 dir =
          (ob.forward + ob.right * ((hash01(seed + 1) - 0.5f) * 0.9f) + ob.up * ((hash01(seed + 2) - 0.5f) * 0.9f))
              .normalized();
      // size / 0.09 is the scale again, so a sprite at scale 1 travels 0.9 along its direction.
      // The squared term bends the path upwards, by 0.15 at the end.
      Vec3 p = origin + dir * (phase * 0.9f * size / 0.09f) + Vec3::up() * (phase * phase * 0.15f);
      float depth = 0;
      if (!visible(p, size, depth)) continue;
      Draw d;
      d.mesh = &quad;
      float sz = size * (1.2f - 0.6f * phase);
      // Takes the camera's axes instead of the object's, so the flat quad always lies parallel to
      // the screen.
      d.model = model_matrix(p, cam, {sz, sz, sz});
      normal_matrix(cam, {1, 1, 1}, d.normal);
      d.color = ps->color;
      // Faded out completely by the end of its life, so the jump back to the origin is not seen.
      d.color.a *= 1 - phase;
      d.unlit = true;
      d.round = true;
      d.blend = Blend::Additive;
      d.depth = depth;
      translucent.push_back(d);
      ++stats_.particles;
    }
  }
  // Opaque front to back, so the depth test rejects hidden pixels before they are shaded (a
  // software rasterizer pays for every shaded pixel); translucent back to front for blending.
  std::sort(opaque.begin(), opaque.end(), [](const Draw& a, const Draw& b) { return a.depth < b.depth; });
  std::sort(translucent.begin(), translucent.end(), [](const Draw& a, const Draw& b) { return a.depth > b.depth; });

  // The scene's first directional light; a soft key light from the upper left when it has none.
  Vec3 light_dir = (platform::Quat::euler(50, -30, 0) * Vec3::forward()).normalized();
  platform::Color light_color{1, 0.96f, 0.9f, 1};
  float intensity = 0.9f;
  for (platform::Light* l : engine.find_objects_of_type<platform::Light>()) {
    if (!l->enabled() || l->kind != "directional") continue;
    light_dir = l->object()->forward().normalized();
    light_color = l->color;
    intensity = l->intensity;
    break;
  }

  glUseProgram(program_);
  glUniform3f(u_light_dir_, light_dir.x, light_dir.y, light_dir.z);
  glUniform3f(u_light_color_, light_color.r * intensity * 0.8f, light_color.g * intensity * 0.8f,
              light_color.b * intensity * 0.8f);
  glUniform3f(u_sky_, 0.46f, 0.48f, 0.52f);
  glUniform3f(u_ground_, 0.26f, 0.24f, 0.23f);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);

  // Relies on the program being in use and on the blend and depth state set by the caller; it sets
  // only what differs from draw to draw.
  auto submit = [&](const Draw& d) {
    const GpuMesh& m = *static_cast<const GpuMesh*>(d.mesh);
    Mat4 mvp = mul(view_proj, d.model);
    glUniformMatrix4fv(u_mvp_, 1, GL_FALSE, mvp.m);
    glUniformMatrix3fv(u_normal_, 1, GL_FALSE, d.normal);
    glUniform4f(u_color_, d.color.r, d.color.g, d.color.b, d.color.a);
    glUniform1f(u_unlit_, d.unlit ? 1.0f : 0.0f);
    glUniform1f(u_round_, d.round ? 1.0f : 0.0f);
    glBindVertexArray(m.vao);
    glDrawElements(GL_TRIANGLES, m.count, GL_UNSIGNED_SHORT, nullptr);
    ++stats_.draw_calls;
  };

  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  for (const Draw& d : opaque) submit(d);

  glEnable(GL_BLEND);
  // Translucent draws are still tested against the opaque depth but do not write their own, so
  // they never hide one another.
  glDepthMask(GL_FALSE);
  Blend current = Blend::Alpha;
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (const Draw& d : translucent) {
    // The depth order can mix both blend modes, so the mode is switched only where it changes.
    // current has to start out matching the glBlendFunc call above.
    if (d.blend != current) {
      current = d.blend;
      // Additive keeps the full background and adds the colour times its alpha, so it can only
      // brighten.
      glBlendFunc(GL_SRC_ALPHA, current == Blend::Additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    }
    submit(d);
  }

  glBindVertexArray(0);
  // glClear obeys the depth mask: left off, the next frame could not clear its depth buffer.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glUseProgram(0);
}

}  // namespace shell

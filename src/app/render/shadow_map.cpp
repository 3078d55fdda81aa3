// The directional shadow map; see shadow_map.h.
#include "app/render/shadow_map.h"

#include <algorithm>
#include <cmath>

namespace render {

using platform::Mat4;
using platform::Vec3;

namespace {
// Casters this far behind the fitted box towards the light (a tall shelf just out of view) still
// throw their shadows into it.
constexpr float kCasterReach = 30.0f;
}  // namespace

ShadowMap::~ShadowMap() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (tex_) glDeleteTextures(1, &tex_);
}

bool ShadowMap::ensure(int size, std::string& error) {
  if (tex_ && size == size_) return true;
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (tex_) glDeleteTextures(1, &tex_);
  size_ = size;
  glGenTextures(1, &tex_);
  glBindTexture(GL_TEXTURE_2D, tex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  // Linear filtering of a comparison gives each lookup a 2 x 2 percentage-closer filter.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex_, 0);
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    error = "the shadow map framebuffer is incomplete (status " + std::to_string(status) + ")";
    return false;
  }
  return true;
}

namespace {
struct LightAxes {
  Vec3 rx, uy, f;
};
// Light axes (rows of the view rotation), left-handed like the camera's.
LightAxes light_axes(Vec3 light_dir) {
  const Vec3 f = light_dir;
  const Vec3 helper = std::fabs(f.y) > 0.95f ? Vec3::forward() : Vec3::up();
  const Vec3 rx = platform::cross(helper, f).normalized();
  return {rx, platform::cross(f, rx), f};
}
}  // namespace

void ShadowMap::fit(Vec3 eye, Vec3 right, Vec3 up, Vec3 forward, float fov_y_deg, float aspect, float near_clip,
                    float distance, Vec3 light_dir) {
  light_dir_ = light_dir.normalized();
  if (light_dir_.length() < 0.5f) light_dir_ = {0, -1, 0};
  const LightAxes a = light_axes(light_dir_);
  // The slice of the view, boxed in light space.
  const float tan_y = std::tan(fov_y_deg * platform::kDegToRad * 0.5f), tan_x = tan_y * aspect;
  float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f, zmin = 1e30f, zmax = -1e30f;
  for (int i = 0; i < 8; ++i) {
    const float d = i < 4 ? near_clip : distance;
    const Vec3 c =
        eye + forward * d + right * (d * tan_x * (i & 1 ? 1.0f : -1.0f)) + up * (d * tan_y * (i & 2 ? 1.0f : -1.0f));
    const float x = platform::dot(c, a.rx), y = platform::dot(c, a.uy), z = platform::dot(c, a.f);
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    zmin = std::min(zmin, z), zmax = std::max(zmax, z);
  }
  // A square of whole metres, so the texel size holds still as the view moves and turns a little.
  place((x0 + x1) * 0.5f, (y0 + y1) * 0.5f, std::ceil(std::max(x1 - x0, y1 - y0) * 0.5f + 0.5f), zmin, zmax);
}

void ShadowMap::fit_sphere(Vec3 centre, float radius, Vec3 light_dir) {
  light_dir_ = light_dir.normalized();
  if (light_dir_.length() < 0.5f) light_dir_ = {0, -1, 0};
  const LightAxes a = light_axes(light_dir_);
  const float z = platform::dot(centre, a.f);
  place(platform::dot(centre, a.rx), platform::dot(centre, a.uy), std::ceil(radius), z - radius, z + radius);
}

void ShadowMap::place(float cx, float cy, float r, float zmin, float zmax) {
  const LightAxes a = light_axes(light_dir_);
  // Placed on whole texels so the shadows' edges do not crawl as the box follows the view.
  const float texel = 2 * r / static_cast<float>(std::max(size_, 1));
  cx = std::floor(cx / texel) * texel;
  cy = std::floor(cy / texel) * texel;
  const float cz = (zmin + zmax) * 0.5f;
  const float z0 = zmin - kCasterReach, z1 = zmax + 1;

  Mat4 m;  // world to light clip: rotation, then the box to [-1, 1]^3
  const Vec3 rows[3] = {a.rx, a.uy, a.f};
  const float scale[3] = {1 / r, 1 / r, 2 / (z1 - z0)};
  const float offset[3] = {-cx / r, -cy / r, -(z1 + z0) / (z1 - z0)};
  for (int row = 0; row < 3; ++row) {
    m.at(row, 0) = rows[row].x * scale[row];
    m.at(row, 1) = rows[row].y * scale[row];
    m.at(row, 2) = rows[row].z * scale[row];
    m.at(row, 3) = offset[row];
  }
  view_proj_ = m;
  Mat4 bias;
  for (int i = 0; i < 3; ++i) {
    bias.at(i, i) = 0.5f;
    bias.at(i, 3) = 0.5f;
  }
  lookup_ = bias * view_proj_;
  texel_world_ = texel;
  center_ = a.rx * cx + a.uy * cy + a.f * cz;
  radius_ = std::max(r, (zmax - zmin) * 0.5f);
}

void ShadowMap::begin() {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, size_, size_);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);  // thin parts (doors, panels) cast from either side
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
}

void ShadowMap::end() {
  glDisable(GL_POLYGON_OFFSET_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

}  // namespace render

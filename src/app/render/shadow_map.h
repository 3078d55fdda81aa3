// One of the directional light's shadow maps: a depth texture rendered from the light through an
// orthographic box fitted around what the camera sees (its view out to a shadow distance) or
// around a sphere (what stands near the player, in finer texels), read back with hardware depth
// comparison and filtered edges.
//
// Against acne the casters draw with a slope-scaled depth offset and the receivers look up a
// point pushed out along their normal by about a texel; both are small, so a box on the floor
// keeps its shadow at the contact (no peter-panning).
#pragma once
#include <string>

#include "app/render/gl_api.h"
#include "platform/assets/mat4.h"

namespace render {

class ShadowMap {
 public:
  ShadowMap() = default;
  ~ShadowMap();
  ShadowMap(const ShadowMap&) = delete;
  ShadowMap& operator=(const ShadowMap&) = delete;

  bool ensure(int size, std::string& error);

  // Fits the light's box: the camera at `eye` with axes right/up/forward, its vertical field of
  // view and aspect, from `near_clip` to `distance` metres; `light_dir` is the way light travels.
  // A bounding sphere of that slice, snapped to whole texels, so the map neither swims nor
  // resizes as the camera turns.
  void fit(platform::Vec3 eye, platform::Vec3 right, platform::Vec3 up, platform::Vec3 forward, float fov_y_deg,
           float aspect, float near_clip, float distance, platform::Vec3 light_dir);

  // Fits the box around a sphere (what stands around the player), `radius` rounded up to whole
  // metres so the texel size holds still.
  void fit_sphere(platform::Vec3 centre, float radius, platform::Vec3 light_dir);

  // Light clip space, for drawing the casters.
  const platform::Mat4& view_proj() const { return view_proj_; }
  // World to [0, 1] texture coordinates and depth, for the receivers.
  const platform::Mat4& lookup() const { return lookup_; }
  // Metres one texel covers.
  float texel_world() const { return texel_world_; }
  int size() const { return size_; }
  GLuint texture() const { return tex_; }
  // Centre and radius of the fitted box, for culling casters.
  platform::Vec3 center() const { return center_; }
  float radius() const { return radius_; }
  platform::Vec3 light_dir() const { return light_dir_; }

  void begin();  // binds its framebuffer, clears depth, sets the offset
  void end();

 private:
  // The box: centre (cx, cy) and half-size r across the light, depths zmin..zmax along it.
  void place(float cx, float cy, float r, float zmin, float zmax);

  GLuint fbo_ = 0, tex_ = 0;
  int size_ = 0;
  platform::Mat4 view_proj_, lookup_;
  float texel_world_ = 0.05f;
  platform::Vec3 center_{}, light_dir_{0, -1, 0};
  float radius_ = 10;
};

}  // namespace render

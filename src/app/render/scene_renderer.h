// Draws the 3D scene through the active camera of highest depth: glTF models (MeshRenderer and
// SkinnedMeshRenderer, skinned on the GPU) and the mesh primitives of objects without a model,
// in metallic-roughness materials lit by the scene's directional light (with a shadow map) over
// a sky and ground ambient, with distance fog, tone mapping and sRGB output; then glows and
// blended materials back to front, then particles as soft billboards; all into a multisampled
// target resolved into the window.
//
// Settings (read every frame): "shell.msaa" samples (4, or 0 on a software rasterizer, which
// shades every sample; 0 or 1 is off), "shell.shadows" (true),
// "shell.shadow_map_size" texels of each shadow map (1024), "shell.shadow_interval" frames between
// redraws of the near map (1, or 2 on a software rasterizer), "shell.shadow_far_interval" of the
// far map (1, or twice the near one on a software rasterizer), "shell.shadow_distance" metres of
// view that get shadows (20), "shell.shadow_near_radius" metres around the player (the first
// active object tagged "Player") that the near map covers in finer texels (5; 0: one map only),
// "shell.fade_blockers" (true: opaque surfaces on the sight line from the camera to the player,
// while he is in view, are drawn see-through), "shell.fog_density" per metre (0.01), "shell.exposure" (0.85),
// "shell.soft_particles" (true, or false on a software rasterizer without multisampling).
#pragma once
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/render/frame_target.h"
#include "app/render/gl_api.h"
#include "app/render/gpu_models.h"
#include "app/render/primitive_mesh.h"
#include "app/render/shaders.h"
#include "app/render/shadow_map.h"
#include "platform/core/camera.h"

namespace platform {
class Camera;
class Engine;
}  // namespace platform

namespace render {

struct RenderStats {
  int draw_calls = 0;
  int meshes = 0;          // mesh primitives and model primitives drawn
  int culled = 0;          // outside the view
  int particles = 0;       // billboards drawn
  int shadow_casters = 0;  // draws into the shadow map
  int triangles = 0;       // in the colour pass
  int models = 0;          // model renderers drawn
};

// The camera a frame is seen through: on an active object, enabled, of highest depth (the first
// found wins a tie); nullptr when the scene has none.
platform::Camera* active_camera(const platform::Engine& engine);

class SceneRenderer {
 public:
  SceneRenderer();
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Needs a current GL context; false and a message when the shaders or targets do not build.
  bool init(std::string& error);
  // Draws the frame into framebuffer `window_fbo` (0: the window), width x height pixels.
  void render(platform::Engine& engine, int width, int height, GLuint window_fbo = 0);
  const RenderStats& stats() const { return stats_; }
  // While on, every opaque surface in view is drawn a second time see-through, as a faded
  // blocker is: the warm-up's frames build those variants of the programs too.
  void set_see_through_copies(bool on) { see_through_copies_ = on; }
  // The first shader or target fault of the frames so far (logged once), for tests.
  const std::string& last_error() const { return last_error_; }

 private:
  struct Frame;
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
  };
  GpuMesh upload(const MeshData& data);
  const GpuMesh& mesh_for(Shape shape, float capsule_height);
  unsigned cast_mask(const Frame& f, platform::Vec3 centre, float radius) const;
  float fade_amount(const Frame& f, uint64_t key, const platform::Bounds& world_box);
  void collect_primitives(platform::Engine& engine, Frame& f);
  void collect_models(platform::Engine& engine, Frame& f);
  void fit_shadows(platform::Engine& engine, Frame& f, float aspect);
  void draw_shadows(Frame& f, int map);
  void draw_surfaces(Frame& f, bool blended);
  void draw_particles(platform::Engine& engine, Frame& f);
  void note_error(const std::string& e);

  ShaderLibrary shaders_;
  GpuModels models_;
  // Two shadow maps: 0 in fine texels around the player, 1 over the view out to the shadow
  // distance for everything else (and the whole view when there is no player).
  ShadowMap shadows_[2];
  FrameTarget target_;
  std::map<Shape, GpuMesh> meshes_;
  std::map<int, GpuMesh> capsules_;  // by height over diameter, in quarters
  GLuint white_ = 0, dot_ = 0;       // 1 x 1 white; the soft round particle
  GLuint particle_vao_ = 0, particle_vbo_ = 0;
  RenderStats stats_;
  std::string last_error_;
  uint64_t frames_ = 0;
  bool error_logged_ = false;
  bool software_ = false;                  // a software rasterizer: anti-aliasing off unless asked for
  bool shadow_fresh_[2] = {false, false};  // the map holds a frame's casters
  int shadow_age_[2] = {0, 1};             // frames since it was drawn (the far map staggered)
  bool near_used_ = false;                 // the near map was fitted around a player
  uint64_t shadow_camera_ = 0;             // the camera they were fitted for
  bool soft_particles_ = true;
  bool see_through_copies_ = false;
  // How far each surface between the camera and the player has faded (0..1), by renderer and
  // piece, and the frame it was last seen.
  struct Fade {
    float amount = 0;
    uint64_t frame = 0;
  };
  std::unordered_map<uint64_t, Fade> fades_;
};

}  // namespace render

// Draws the 3D scene: every active mesh primitive and every playing particle system, seen through
// the active camera of highest depth, lit by the scene's directional light over a sky and ground
// ambient. Glowing objects (zone indicators) and particles draw soft, unlit and additive.
#pragma once
#include <map>
#include <string>

#include "app/shell/render/gl_api.h"
#include "app/shell/render/primitive_mesh.h"
#include "platform/core/camera.h"

namespace platform {
class Camera;
class Engine;
}  // namespace platform

namespace shell {

struct RenderStats {
  int draw_calls = 0;
  int meshes = 0;     // mesh primitives drawn
  int culled = 0;     // outside the view
  int particles = 0;  // sprites drawn
};

// The camera a frame is seen through: on an active object, enabled, of highest depth (the first
// found wins a tie); nullptr when the scene has none.
platform::Camera* active_camera(const platform::Engine& engine);

class SceneRenderer {
 public:
  SceneRenderer() = default;
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Needs a current GL context; false and a message when the shaders do not build.
  bool init(std::string& error);
  // Clears to the camera's background and draws; the viewport is width x height pixels.
  void render(const platform::Engine& engine, int width, int height);
  const RenderStats& stats() const { return stats_; }

 private:
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
  };
  GpuMesh upload(const MeshData& data);
  const GpuMesh& mesh_for(Shape shape, float capsule_height);

  GLuint program_ = 0;
  GLint u_mvp_ = -1, u_normal_ = -1, u_color_ = -1, u_light_dir_ = -1, u_light_color_ = -1, u_sky_ = -1, u_ground_ = -1,
        u_unlit_ = -1, u_round_ = -1;
  std::map<Shape, GpuMesh> meshes_;
  std::map<int, GpuMesh> capsules_;  // by height over diameter, in quarters
  RenderStats stats_;
};

}  // namespace shell

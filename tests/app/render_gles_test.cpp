// The renderer's GL code stays within OpenGL ES 3.0, so a phone or browser build can reuse it:
// its C++ is compiled against <GLES3/gl3.h> alone (gl_api.h includes nothing else), and here its
// shaders are built as GLSL ES 3.00 on a real OpenGL ES 3.0 context, and a frame is drawn on it.
// Skipped without a display or when the driver offers no ES context.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/render/scene_renderer.h"
#include "app/render/shaders.h"
#include "platform/assets/mesh_primitive.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"

namespace {

class GlesContext : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window = SDL_CreateWindow("gles", 0, 0, 320, 180, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    context = SDL_GL_CreateContext(window);
    if (!context) GTEST_SKIP() << "no OpenGL ES 3.0 context: " << SDL_GetError();
    SDL_GL_MakeCurrent(window, context);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    if (std::strncmp(version, "OpenGL ES 3", 11) != 0) GTEST_SKIP() << "not an ES 3 context: " << version;
  }
  void TearDown() override {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    // Back to the defaults the shell's own windows expect.
    SDL_GL_ResetAttributes();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
};

}  // namespace

TEST_F(GlesContext, EveryShaderVariantBuildsAsGlslEs300) {
  EXPECT_STREQ(render::shader_header(), "#version 300 es\nprecision mediump float;\n");
  render::ShaderLibrary library;
  std::string error;
  // Each feature alone, the skinned and cut-out combinations, and everything at once.
  std::vector<unsigned> variants = {0};
  for (unsigned bit = 1; bit <= render::kShadowed; bit <<= 1) variants.push_back(bit);
  for (unsigned all = 0, bit = 1; bit <= render::kShadowed; bit <<= 1)
    if (bit != render::kUnlit) variants.push_back(all |= bit);
  variants.push_back(render::kSkinned | render::kAlphaMask | render::kBaseTexture | render::kShadowed);
  for (unsigned f : variants) {
    EXPECT_NE(library.surface(f, error), nullptr) << error;
    EXPECT_NE(library.depth(f, error), nullptr) << error;
  }
  EXPECT_NE(library.particles(error), nullptr) << error;
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlesContext, TheRendererDrawsAFrame) {
  platform::Engine engine;
  platform::SceneObject* cam = engine.create_object("View");
  cam->set_position({0, 1, -5});
  cam->add_component<platform::Camera>();
  engine.create_object("Floor")->add_component<platform::MeshPrimitive>()->shape = "plane";
  render::SceneRenderer renderer;
  std::string error;
  ASSERT_TRUE(renderer.init(error)) << error;
  renderer.render(engine, 320, 180);
  renderer.render(engine, 320, 180);
  EXPECT_EQ(renderer.last_error(), "");
  EXPECT_GT(renderer.stats().draw_calls, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

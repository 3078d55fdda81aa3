// The launch screen's warm-up in a real window (Xvfb in CI): while it is up, every model file is
// loaded into the game's own cache (so later screens find them ready) without an object of the
// game's scene added or the live engine changed; a start on another screen does none of it.
// Skipped without a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/shell.h"
#include "platform/assets/model_cache.h"
#include "platform/core/engine.h"
#include "platform/core/settings.h"

namespace {

size_t model_files(const platform::Engine& engine) {
  size_t n = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(engine.asset_path("models"), ec))
    n += e.path().extension() == ".glb";
  return n;
}

TEST(WarmUp, OnlyTheLaunchScreenLoadsEveryModelAndLeavesTheSceneAlone) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  struct Case {
    const char* start;
    bool warms;
  };
  for (const Case c : {Case{"Splash", true}, Case{"Main Menu", false}}) {
    SCOPED_TRACE(c.start);
    platform::Engine engine;
    engine.log().set_echo(false, false);
    engine.service<platform::Settings>().set("shell.vsync", false);
    engine.service<platform::Settings>().set("shell.max_fps", 0);
    ASSERT_TRUE(engine.load_scene_now(c.start));
    ASSERT_EQ(engine.active_scene().build_index == 0, c.warms) << "the launch screen is the build list's first";
    shell::DesktopShell window(engine, ShellOptions{});
    std::string error;
    ASSERT_TRUE(window.open(error)) << error;
    window.frame(1.0 / 60);
    const size_t objects = engine.object_count();
    const size_t cached = engine.service<platform::ModelCache>().size();
    for (int i = 0; i < 60; ++i) window.frame(1.0 / 60);  // more frames than files to warm
    ASSERT_EQ(engine.active_scene().name, c.start);
    EXPECT_EQ(&platform::Engine::current(), &engine);
    EXPECT_EQ(engine.object_count(), objects) << "the warm-up draws a scene of its own";
    EXPECT_EQ(engine.find_any("WarmUpModel"), nullptr);
    if (c.warms)
      EXPECT_EQ(engine.service<platform::ModelCache>().size(), model_files(engine));
    else
      EXPECT_EQ(engine.service<platform::ModelCache>().size(), cached);
  }
}

// The warm-up draws its own scenes see-through too and with the game's settings copied: none of
// it may stay on for the game's frames. A screen with models is drawn the same after the whole
// warm-up as in a window that never warmed up, to the pixel.
TEST(WarmUp, LeavesTheGameFramesAsTheyWouldBeWithout) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  int meshes[2] = {-1, -1}, draws[2] = {-1, -1};
  std::vector<uint8_t> pixels[2];
  for (bool warmed : {true, false}) {
    SCOPED_TRACE(warmed ? "after the warm-up" : "without it");
    platform::Engine engine;
    engine.log().set_echo(false, false);
    engine.service<platform::Settings>().set("shell.vsync", false);
    engine.service<platform::Settings>().set("shell.max_fps", 0);
    ASSERT_TRUE(engine.load_scene_now(warmed ? "Splash" : "CharacterSelection"));
    shell::DesktopShell window(engine, ShellOptions{});
    std::string error;
    ASSERT_TRUE(window.open(error)) << error;
    if (warmed) {
      for (int i = 0; i < 120; ++i) window.frame(1.0 / 60);  // more frames than the warm-up's items
      ASSERT_EQ(engine.active_scene().name, "Splash");
      ASSERT_TRUE(engine.load_scene_now("CharacterSelection"));
    }
    window.capture_next_frame();
    window.frame(1.0 / 60);
    meshes[warmed] = window.stats().meshes;
    draws[warmed] = window.stats().draw_calls;
    pixels[warmed] = window.captured_rgba();
  }
  EXPECT_GT(meshes[0], 0) << "the screen draws models";
  EXPECT_EQ(meshes[1], meshes[0]);
  EXPECT_EQ(draws[1], draws[0]);
  ASSERT_FALSE(pixels[0].empty());
  EXPECT_TRUE(pixels[1] == pixels[0]) << "the screen looks different after the warm-up";
}

}  // namespace

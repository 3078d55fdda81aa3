// The 3D renderer in a real window (Xvfb in CI), on glTF files the test writes: a textured crate
// lit from one side and standing on a floor shows its lit face, its shadow right up to where it
// touches the floor and a clean floor elsewhere; a skinned model moves with its clip; a missing
// model leaves its object drawn as its primitive. Skipped without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/shell/shell.h"
#include "assets/model_fixtures.h"
#include "platform/assets/animator.h"
#include "platform/assets/mesh_renderer.h"
#include "platform/assets/particle_system.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/settings.h"

namespace {

using platform::Vec3;

struct Rgb {
  int r = 0, g = 0, b = 0;
  int luma() const { return (r * 3 + g * 6 + b) / 10; }
};

class RenderedModels : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    char tmpl[] = "/tmp/torvane-render-XXXXXX";
    dir = mkdtemp(tmpl);
    std::filesystem::create_directories(dir + "/models");
    std::filesystem::create_directories(dir + "/scenes");
    ASSERT_TRUE(testing_gltf::write_crate_and_floor(dir + "/models/crate.glb", {230, 120, 30, 255}));
    ASSERT_TRUE(testing_gltf::write_skinned_triangle(dir + "/models/tri.glb"));
    platform::EngineConfig c;
    c.asset_dir = dir;
    engine = std::make_unique<platform::Engine>(c);
    auto& settings = engine->service<platform::Settings>();
    settings.set("shell.vsync", false);
    settings.set("shell.max_fps", 0);
    settings.set("shell.minimap.show", false);
    settings.set("shell.fog_density", 0.0);
  }
  void TearDown() override {
    window.reset();
    engine.reset();
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  void load(const std::string& objects) {
    std::ofstream(dir + "/scenes/S.json") << R"({"objects": [)" + objects + "]}";
    ASSERT_TRUE(engine->load_scene_file(dir + "/scenes/S.json", "S"));
    window = std::make_unique<shell::DesktopShell>(*engine, ShellOptions{});
    std::string error;
    ASSERT_TRUE(window->open(error)) << error;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) window->frame(1.0 / 60);
  }
  void capture() {
    window->capture_next_frame();
    window->frame(1.0 / 60);
    w = window->captured_width(), h = window->captured_height();
    pixels = window->captured_rgba();
    if (const char* keep = std::getenv("TORVANE_SCREENSHOT_DIR")) {
      std::string path =
          std::string(keep) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png";
      stbi_write_png(path.c_str(), w, h, 4, pixels.data(), w * 4);
    }
  }
  // The pixel where a world point lands through the active camera (the renderer's projection).
  Rgb at_world(Vec3 p) {
    platform::Camera* cam = nullptr;
    for (auto* c : engine->find_objects_of_type<platform::Camera>()) cam = c;
    const platform::SceneObject& o = *cam->object();
    const Vec3 d = p - o.position();
    const platform::Quat r = o.rotation();
    const float x = platform::dot(d, r * Vec3::right()), y = platform::dot(d, r * Vec3::up()),
                z = platform::dot(d, r * Vec3::forward());
    const float f = 1.0f / std::tan(cam->fieldOfView * platform::kDegToRad * 0.5f);
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    const int px = static_cast<int>((x * f / (aspect * z) * 0.5f + 0.5f) * static_cast<float>(w));
    const int py = static_cast<int>((0.5f - y * f / z * 0.5f) * static_cast<float>(h));  // from the top
    EXPECT_TRUE(px >= 0 && px < w && py >= 0 && py < h) << "off screen: " << p.x << "," << p.y << "," << p.z;
    if (std::getenv("TORVANE_DEBUG_PIXELS")) std::printf("(%g %g %g) -> %d %d\n", p.x, p.y, p.z, px, py);
    const uint8_t* q =
        pixels.data() + (static_cast<size_t>(std::clamp(py, 0, h - 1)) * w + std::clamp(px, 0, w - 1)) * 4;
    return {q[0], q[1], q[2]};
  }

  std::string dir;
  std::unique_ptr<platform::Engine> engine;
  std::unique_ptr<shell::DesktopShell> window;
  int w = 0, h = 0;
  std::vector<uint8_t> pixels;
};

// The light comes from the crate's left (-x) and from above, so it lights the top and the -x
// face and throws the shadow onto the floor on the +x side, which the camera looks at.
const char* kCrateScene = R"(
  {"name": "View", "position": [1.8, 2.6, -4.0], "rotation": [30, -24, 0],
   "components": [{"type": "Camera", "fieldOfView": 50, "background": [0.2, 0.22, 0.25, 1]}]},
  {"name": "Sun", "rotation": [50, 90, 0], "components": [{"type": "Light", "intensity": 1}]},
  {"name": "Floor", "components": [{"type": "MeshRenderer", "model": "crate.glb", "node": "Floor"}]},
  {"name": "Crate", "components": [{"type": "MeshRenderer", "model": "crate.glb", "node": "Crate"}]})";

}  // namespace

TEST_F(RenderedModels, ALitTexturedCrateCastsItsShadowUpToTheContact) {
  load(kCrateScene);
  ASSERT_TRUE(engine->load_errors().empty()) << engine->load_errors().front();
  frames(2);
  capture();
  // The lit top shows the texture's orange (the material's own colour is white).
  const Rgb top = at_world({0, 1, 0});
  EXPECT_GT(top.r, 150);
  EXPECT_GT(top.r, top.g + 40);
  EXPECT_GT(top.g, top.b + 20);
  // The face turned from the light (-z, towards the camera, lit only by the sky) is darker.
  const Rgb side = at_world({0, 0.5f, -0.5f});
  EXPECT_LT(side.luma() + 30, top.luma());
  // Floor 2 cm past the crate's shadowed edge is in shadow: no gap at the contact.
  const Rgb contact = at_world({0.52f, 0, 0});
  // Floor on the lit side, and far from the crate, is lit.
  const Rgb lit_near = at_world({0.52f, 0, -0.9f});
  const Rgb lit_far = at_world({-1.5f, 0, -1.5f});
  EXPECT_LT(contact.luma() * 10, lit_near.luma() * 7) << "contact " << contact.luma() << " lit " << lit_near.luma();
  EXPECT_LT(std::abs(lit_near.luma() - lit_far.luma()), 20);
  // No acne: the open floor is one even tone along a line across it.
  int lo = 255, hi = 0;
  for (float z = -2.0f; z <= 0.0f; z += 0.1f) {
    const int l = at_world({-1.8f, 0, z}).luma();
    lo = std::min(lo, l), hi = std::max(hi, l);
  }
  EXPECT_LT(hi - lo, 16) << "the lit floor is striped or speckled";
}

// The player stands at the origin of a wide floor, seen from about the gameplay camera's
// distance; the light falls towards the camera. A 4 cm pole beside him and a long low wall behind,
// whose shadow runs from the fine map around the player out into the one over the view.
const char* kPlayerShadowScene = R"(
  {"name": "View", "position": [0, 3, -5], "rotation": [25, 0, 0],
   "components": [{"type": "Camera", "fieldOfView": 60, "background": [0.2, 0.22, 0.25, 1]}]},
  {"name": "Sun", "rotation": [60, 180, 0], "components": [{"type": "Light", "intensity": 1}]},
  {"name": "Floor", "position": [0, -0.05, 10], "components": [{"type": "MeshPrimitive", "size": [40, 0.1, 40],
    "color": [0.7, 0.7, 0.7, 1]}]},
  {"name": "Player", "tag": "Player"},
  {"name": "Pole", "position": [0.6, 0.6, 0], "components": [{"type": "MeshPrimitive", "size": [0.04, 1.2, 0.04],
    "color": [0.7, 0.7, 0.7, 1]}]},
  {"name": "Wall", "position": [0, 0.25, 1], "components": [{"type": "MeshPrimitive", "size": [16, 0.5, 0.1],
    "color": [0.7, 0.7, 0.7, 1]}]})";

TEST_F(RenderedModels, ShadowsByThePlayerAreFineAndEvenAcrossTheMaps) {
  load(kPlayerShadowScene);
  ASSERT_TRUE(engine->load_errors().empty()) << engine->load_errors().front();
  frames(6);
  capture();
  const int lit = at_world({-0.6f, 0, -1}).luma();
  // The pole's shadow, a strip 4 cm wide: in the fine texels near the player it is as dark as the
  // wall's wide shadow, not smeared into a grey line.
  const int wall_shadow = at_world({0, 0, 0.8f}).luma();
  const int pole_shadow = at_world({0.6f, 0, -0.35f}).luma();
  EXPECT_LT(wall_shadow * 10, lit * 7) << "wall " << wall_shadow << " lit " << lit;
  EXPECT_LT(pole_shadow, wall_shadow + 12) << "pole " << pole_shadow << " wall " << wall_shadow;
  // Out from the player past the fine map's rim, the lit floor and the wall's shadow each keep
  // one tone: no seam or ring where one map hands over to the other.
  for (float z : {-1.0f, 0.8f}) {
    int lo = 255, hi = 0;
    for (float x = -4.75f; x <= 4.75f; x += 0.25f) {
      const int l = at_world({x, 0, z}).luma();
      lo = std::min(lo, l), hi = std::max(hi, l);
    }
    EXPECT_LT(hi - lo, 16) << "along z = " << z << " the floor goes from " << lo << " to " << hi;
  }
}

// A wall stands between the camera and the player (a red figure); another stands beside the line.
const char* kBlockedPlayerScene = R"(
  {"name": "View", "position": [0, 1.5, -5], "rotation": [8, 0, 0],
   "components": [{"type": "Camera", "fieldOfView": 60, "background": [0.2, 0.22, 0.25, 1]}]},
  {"name": "Sun", "rotation": [50, 30, 0], "components": [{"type": "Light", "intensity": 1}]},
  {"name": "Player", "tag": "Player", "position": [0, 0, 1], "children": [
    {"name": "Body", "position": [0, 0.9, 1], "components": [{"type": "MeshPrimitive", "size": [0.6, 1.8, 0.4],
      "color": [0.9, 0.1, 0.1, 1]}]}]},
  {"name": "Wall", "position": [0, 1, -1.5], "components": [{"type": "MeshPrimitive", "size": [2.5, 2.5, 0.2],
    "color": [0.6, 0.6, 0.6, 1]}]},
  {"name": "Beside", "position": [2.6, 1, -1.5], "components": [{"type": "MeshPrimitive", "size": [1, 2.5, 0.2],
    "color": [0.6, 0.6, 0.6, 1]}]})";

TEST_F(RenderedModels, WhatStandsBetweenTheCameraAndThePlayerIsSeenThrough) {
  load(kBlockedPlayerScene);
  ASSERT_TRUE(engine->load_errors().empty()) << engine->load_errors().front();
  frames(30);
  capture();
  // The player shows through the wall on his line of sight...
  const Rgb through = at_world({0, 1.2f, -1.61f});
  EXPECT_GT(through.r, through.g + 30) << "the player is hidden: " << through.r << " " << through.g;
  // ...which still hides him as a faint veil, and what is not in the way stays solid.
  const Rgb beside = at_world({2.6f, 1.0f, -1.61f});
  EXPECT_LT(std::abs(beside.r - beside.g), 12) << "the wall beside the line faded";
  // Turned off, the wall hides him.
  engine->service<platform::Settings>().set("shell.fade_blockers", false);
  frames(30);
  capture();
  const Rgb hidden = at_world({0, 1.2f, -1.61f});
  EXPECT_LT(std::abs(hidden.r - hidden.g), 12) << "the wall is see-through with fading off";
}

TEST_F(RenderedModels, ASkinnedModelPlaysItsClip) {
  // The Bend clip swings the Tip corner from (0, 2, 0) to (1, 1, 0) over one second. The triangle
  // faces glTF's front, +z, so the camera looks at it from there.
  load(R"(
    {"name": "View", "position": [0, 1, 4], "rotation": [0, 180, 0], "components": [{"type": "Camera",
      "fieldOfView": 60, "background": [0.05, 0.05, 0.05, 1]}]},
    {"name": "Sun", "rotation": [0, 180, 0], "components": [{"type": "Light"}]},
    {"name": "Bender", "components": [{"type": "Animator", "defaultState": "Bend"},
      {"type": "MeshRenderer", "model": "tri.glb", "node": "Triangle", "castShadows": false}]})");
  ASSERT_TRUE(engine->load_errors().empty()) << engine->load_errors().front();
  frames(1);
  capture();
  const int start_tip = at_world({-0.05f, 1.5f, 0}).luma(), start_swung = at_world({0.6f, 0.7f, 0}).luma();
  frames(80);
  capture();
  const int end_tip = at_world({-0.05f, 1.5f, 0}).luma(), end_swung = at_world({0.6f, 0.7f, 0}).luma();
  EXPECT_GT(start_tip, end_tip + 30) << "the tip did not leave its bind place";
  EXPECT_GT(end_swung, start_swung + 30) << "the tip did not arrive";
}

TEST_F(RenderedModels, AMissingModelIsDrawnAsItsPrimitive) {
  load(R"(
    {"name": "View", "position": [0, 1, -4], "components": [{"type": "Camera", "background": [0.05, 0.05, 0.05, 1]}]},
    {"name": "Sun", "rotation": [20, 0, 0], "components": [{"type": "Light"}]},
    {"name": "Stand-in", "position": [0, 1, 0], "components": [
      {"type": "MeshPrimitive", "color": [0.1, 0.2, 0.9, 1]},
      {"type": "MeshRenderer", "model": "gone.glb"}]})");
  ASSERT_EQ(engine->load_errors().size(), 1u);
  EXPECT_NE(engine->load_errors()[0].find("Stand-in: MeshRenderer.model"), std::string::npos);
  frames(2);
  capture();
  const Rgb box = at_world({0, 1, -0.5f});
  EXPECT_GT(box.b, box.r + 40) << "the blue stand-in box is not drawn";
}

// [SECTION] UI panels ---------------------------------------------------------------------------

TEST_F(RenderedModels, SlicedPanelsKeepTheirBordersAndRoundedOnesTheirCorners) {
  // A 16 x 16 sprite: a 4-pixel red frame round a green middle.
  std::vector<uint8_t> px(16 * 16 * 4);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool frame = x < 4 || y < 4 || x >= 12 || y >= 12;
      uint8_t* p = &px[static_cast<size_t>((y * 16 + x) * 4)];
      p[0] = frame ? 230 : 20, p[1] = frame ? 20 : 210, p[2] = 20, p[3] = 255;
    }
  std::filesystem::create_directories(dir + "/sprites");
  ASSERT_TRUE(stbi_write_png((dir + "/sprites/panel.png").c_str(), 16, 16, 4, px.data(), 16 * 4));
  load(R"(
    {"name": "View", "components": [{"type": "Camera", "background": [0, 0, 0, 1]}]},
    {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [1280, 720]}], "children": [
      {"name": "Sliced", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
        "offsetMin": [100, 100], "offsetMax": [700, 220]}, {"type": "Image", "sprite": "panel", "sliceBorder": 4}]},
      {"name": "Round", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
        "offsetMin": [800, 100], "offsetMax": [1000, 200]},
        {"type": "Image", "color": [0.1, 0.3, 0.9, 1], "cornerRadius": 30}]}]})");
  ASSERT_TRUE(engine->load_errors().empty()) << engine->load_errors().front();
  frames(1);
  capture();
  ASSERT_EQ(w, 1280);
  auto at = [&](int x, int y_from_bottom) {
    const uint8_t* q = pixels.data() + (static_cast<size_t>(h - 1 - y_from_bottom) * w + x) * 4;
    return Rgb{q[0], q[1], q[2]};
  };
  // The frame stays 4 pixels wide at the edge of a 600 pixel panel (stretched whole, it would
  // be 150 wide); the middle is the sprite's green.
  EXPECT_GT(at(102, 160).r, 150);
  EXPECT_GT(at(112, 160).g, 150);
  EXPECT_LT(at(112, 160).r, 80);
  EXPECT_GT(at(400, 102).r, 150);  // the bottom edge too
  // The rounded panel: blue along its sides, the background in its very corner.
  EXPECT_GT(at(802, 150).b, 150);
  EXPECT_LT(at(801, 198).b, 60);
  EXPECT_GT(at(900, 198).b, 150);
}

// A particle touching a wall fades into it; one a metre in front of it does not.
TEST_F(RenderedModels, ParticlesFadeWhereTheyMeetTheScene) {
  load(R"(
    {"name": "View", "position": [0, 1, -5], "components": [{"type": "Camera", "background": [0, 0, 0, 1]}]},
    {"name": "Sun", "rotation": [10, 0, 0], "components": [{"type": "Light"}]},
    {"name": "Wall", "position": [0, 1, 0.5], "components": [{"type": "MeshPrimitive", "size": [8, 4, 1],
      "color": [0.3, 0.3, 0.3, 1]}]},
    {"name": "Touching", "position": [-1.2, 1, -0.02], "components": [{"type": "ParticleSystem", "burst": 1,
      "emissionRate": 0, "speed": 0, "lifetime": 100, "startSize": 1, "endSize": 1, "color": [0, 1, 0, 1],
      "endColor": [1, 1, 1, 1]}]},
    {"name": "InFront", "position": [1.2, 1, -1], "components": [{"type": "ParticleSystem", "burst": 1,
      "emissionRate": 0, "speed": 0, "lifetime": 100, "startSize": 1, "endSize": 1, "color": [0, 1, 0, 1],
      "endColor": [1, 1, 1, 1]}]})");
  // Softening is off by default on a software rasterizer without multisampling (its cost there).
  engine->service<platform::Settings>().set("shell.soft_particles", true);
  ASSERT_TRUE(engine->load_errors().empty()) << engine->load_errors().front();
  for (const char* name : {"Touching", "InFront"})
    engine->find(name)->get_component<platform::ParticleSystem>()->Play();
  frames(3);
  capture();
  const Rgb wall = at_world({0, 1.6f, 0});
  const Rgb touching = at_world({-1.2f, 1, -0.02f}), in_front = at_world({1.2f, 1, -1});
  EXPECT_GT(in_front.g, wall.g + 100) << "the free particle is drawn in full";
  EXPECT_LT(touching.g, wall.g + 25) << "the particle in the wall is not softened";
}

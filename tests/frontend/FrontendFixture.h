// An engine on the game's own assets, opened on one front-end scene, with small helpers to step
// game time and reach the scene's widgets by path.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/engine.h"
#include "platform/services/settings_store.h"
#include "platform/ui/ui.h"

class FrontendTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60;

  FrontendTest() { engine.set_store(&recording_); }
  // The store below goes before the engine does; anything written while the scene is torn down
  // lands in a store of the engine's own.
  ~FrontendTest() override { engine.set_store(nullptr); }

  platform::Engine engine;

  // Writes and flushes show up in the event log, so a test can check their order.
  platform::SettingsStore& store() { return engine.store(); }

  // Replaces the scene and runs its first frame, so every start() has run.
  void Open(const std::string& scene) {
    ASSERT_TRUE(engine.load_scene_now(scene)) << "scene " << scene << " did not load";
    EXPECT_TRUE(engine.load_errors().empty()) << "first load error: " << engine.load_errors().front();
    engine.step(kFrame);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.step(kFrame);
  }
  void Seconds(double s) { Frames(static_cast<int>(std::ceil(s / kFrame - 1e-9))); }
  // Frames until the named scene is active; false after `max_frames`.
  bool RunUntilScene(const std::string& name, int max_frames = 600) {
    for (int i = 0; i < max_frames && engine.active_scene().name != name; ++i) engine.step(kFrame);
    return engine.active_scene().name == name;
  }

  platform::SceneObject* Obj(const std::string& path) {
    platform::SceneObject* o = engine.find_any(path);
    EXPECT_NE(o, nullptr) << "no object " << path;
    return o;
  }
  template <class T>
  T* Get(const std::string& path) {
    platform::SceneObject* o = Obj(path);
    T* c = o ? o->get_component<T>() : nullptr;
    EXPECT_NE(c, nullptr) << path << " has no such component";
    return c;
  }
  std::string TextOf(const std::string& path) {
    auto* t = Get<platform::Text>(path);
    return t ? t->text() : "<none>";
  }
  bool Interactable(const std::string& path) {
    auto* b = Get<platform::Button>(path);
    return b && b->interactable;
  }
  bool Shown(const std::string& path) {
    platform::SceneObject* o = Obj(path);
    return o && o->active_self();
  }
  void Click(const std::string& path) {
    auto* b = Get<platform::Button>(path);
    ASSERT_TRUE(b && b->click()) << "click on " << path << " did nothing";
  }

 private:
  platform::MemorySettingsStore memory_;
  platform::RecordingSettingsStore recording_{memory_, engine.events()};
};

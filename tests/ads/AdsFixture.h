// An engine on the game's own templates, with the ad stand-ins reachable, a web client that
// records the analytics hits, and helpers to load small scenes written by the test.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "analytics/GoogleAnalytics.h"
#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/services/device.h"
#include "platform/services/settings_store.h"
#include "platform/services/web.h"
#include "platform/standins/ad_mediation.h"
#include "platform/standins/admob.h"

// Answers every request at once with 200 and keeps the URLs.
class RecordingWeb : public platform::WebClient {
 public:
  std::shared_ptr<platform::WebRequest> get(const std::string& url) override {
    urls.push_back(url);
    auto r = std::make_shared<platform::WebRequest>(url);
    r->complete(200, {}, "");
    return r;
  }
  void poll() override {}
  size_t in_flight() const override { return 0; }
  size_t transfers_unfinished() const override { return 0; }
  std::vector<std::string> urls;
};

class AdsTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60;

  AdsTest() {
    engine.set_web(&web);
    auto& s = engine.service<platform::Settings>();
    std::string error;
    EXPECT_TRUE(s.merge_file(engine.asset_path("config/default.json"), error)) << error;
    s.set("notifications.desktop_program", "");  // toasts only: a test never starts a notifier
    s.set("web.analytics_collector", "http://collector.test");
  }
  ~AdsTest() override {
    engine.set_web(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  platform::Engine engine;
  RecordingWeb web;

  platform::SettingsStore& store() { return engine.store(); }
  platform::AdMediation& mediation() { return engine.service<platform::AdMediation>(); }
  platform::AdMob& admob() { return engine.service<platform::AdMob>(); }

  // Writes the scene to a file of its own and loads it; index 0 makes it the build's first scene.
  void LoadScene(const std::string& json, const std::string& name = "AdsTestScene", int build_index = 5) {
    std::filesystem::create_directories(dir_);
    std::string path = (dir_ / (name + std::to_string(scene_count_++) + ".json")).string();
    std::ofstream(path) << json;
    ASSERT_TRUE(engine.load_scene_file(path, name, build_index));
    ASSERT_TRUE(engine.load_errors().empty()) << engine.load_errors().front();
  }
  // A scene whose only object carries the analytics sender, so reports become hits.
  void AddAnalytics() { engine.create_object("Analytics")->add_component<GoogleAnalytics>(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.step(kFrame);
  }
  void Seconds(double s) { Frames(static_cast<int>(std::ceil(s / kFrame - 1e-9))); }

  // The screen names reported so far, in order.
  std::vector<std::string> Screens() const {
    std::vector<std::string> out;
    for (const auto& u : web.urls) {
      size_t at = u.find("&cd=");
      if (at == std::string::npos) continue;
      size_t end = u.find('&', at + 4);
      out.push_back(u.substr(at + 4, end == std::string::npos ? std::string::npos : end - at - 4));
    }
    return out;
  }
  std::vector<std::string> OpenedUrls() {
    std::vector<std::string> out;
    for (const auto& e : engine.events().of_kind("url opened")) out.push_back(e.fields.value("url", "?"));
    return out;
  }
  // "interstitial" / "rewarded" for each ad the mediation SDK put up.
  std::vector<std::string> AdsShown() {
    std::vector<std::string> out;
    for (const auto& e : engine.events().of_kind("ad shown")) out.push_back(e.fields.value("kind", "?"));
    return out;
  }
  size_t AdmobCalls(const std::string& op) {
    size_t n = 0;
    for (const auto& e : engine.events().of_kind("admob"))
      if (e.fields.value("op", "") == op) ++n;
    return n;
  }
  bool Active(const std::string& name) {
    platform::SceneObject* o = engine.find_any(name);
    return o && o->active_self();
  }

 private:
  // mkdtemp: a name made of the clock seed and the fixture's address repeats across the parallel
  // processes of one run (the sanitizer build lays fixtures out alike), and two tests would share it.
  static std::filesystem::path make_dir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "torvane-ads-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) ADD_FAILURE() << "mkdtemp failed for " << tmpl;
    return tmpl;
  }
  std::filesystem::path dir_ = make_dir();
  int scene_count_ = 0;
};

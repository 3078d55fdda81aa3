// Frame time of the desktop shell on the gameplay scene of level 9 at 1280 x 720: every frame's
// events, engine step, 3D pass, UI and swap, over 600 frames. Targets with Mesa's software
// renderer: median under 8 ms, 99th percentile under 16.7 ms; the windowed game's peak memory
// under 200 MB. Needs a display: `make bench-render` runs it under Xvfb.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/shell.h"
#include "platform/assets/particle_system.h"
#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/services/settings_store.h"

namespace {

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

void BM_RenderLevel9(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no DISPLAY: run it under xvfb-run (make bench-render does)");
    return;
  }
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  platform::Engine engine;
  engine.log().set_echo(false, false);
  auto& settings = engine.service<platform::Settings>();
  settings.set("shell.vsync", false);  // measure the work, not the display's pace
  settings.set("shell.max_fps", 0);
  settings.set("options.auto_graphics", false);  // the renderer as configured, never stepped down
  // BENCH_RENDER_SETTINGS="shell.msaa=0 shell.shadows=false" measures a setting's share.
  if (const char* extra = std::getenv("BENCH_RENDER_SETTINGS")) {
    std::istringstream in(extra);
    for (std::string kv; in >> kv;) {
      const size_t eq = kv.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = kv.substr(0, eq), value = kv.substr(eq + 1);
      if (value == "true" || value == "false")
        settings.set(key, value == "true");
      else if (value.find('.') == std::string::npos)
        settings.set(key, std::stoi(value));
      else
        settings.set(key, std::stod(value));
    }
  }
  engine.store().set_int("SelectedLevel", 9);
  if (!engine.load_scene_now("MainGamePlay")) {
    state.SkipWithError("the scene MainGamePlay does not load");
    return;
  }
  shell::DesktopShell window(engine, ShellOptions{0, "", 1280, 720});
  std::string error;
  if (!window.open(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (int i = 0; i < 60; ++i) window.frame(1.0 / 60);  // first uploads and the level's set-up
  // Every emitter the level and the player carry (paint spray, welding sparks, smoke) going at
  // once, as no moment of play has them: the busiest it gets.
  int emitters = 0;
  for (platform::ParticleSystem* ps : engine.find_objects_of_type<platform::ParticleSystem>(true)) {
    platform::SceneObject* o = ps->object();
    if (!o->parent() || !o->parent()->active_in_hierarchy()) continue;
    o->set_active(true);
    ps->Play();
    ++emitters;
  }
  for (int i = 0; i < 60; ++i) window.frame(1.0 / 60);

  std::vector<double> ms;
  ms.reserve(600);
  // The CPU time of every thread (the software rasterizer's too) per frame: the work done,
  // which a busy machine does not inflate the way it does the wall-clock times.
  auto cpu_seconds = [] {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
  };
  const double cpu0 = cpu_seconds();
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    window.frame(1.0 / 60);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    ms.push_back(s * 1000);
  }
  const double cpu_ms = (cpu_seconds() - cpu0) * 1000 / static_cast<double>(std::max<size_t>(ms.size(), 1));
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  const double median = percentile(ms, 0.5), p99 = percentile(ms, 0.99);
  const double peak_mb = static_cast<double>(ru.ru_maxrss) / 1024.0;
  state.counters["median_ms"] = median;
  state.counters["p99_ms"] = p99;
  state.counters["peak_MB"] = peak_mb;
  state.counters["cpu_ms_per_frame"] = cpu_ms;
  state.counters["emitters"] = emitters;
  state.counters["draw_calls"] = window.stats().draw_calls;
  std::printf(
      "bench_render: level 9 at %dx%d, %zu frames: median %.2f ms (target < 8), p99 %.2f ms (target < 16.7), "
      "peak memory %.0f MB (target < 200); all threads' CPU %.2f ms a frame\n",
      window.drawable_width(), window.drawable_height(), ms.size(), median, p99, peak_mb, cpu_ms);
}
BENCHMARK(BM_RenderLevel9)->Iterations(600)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

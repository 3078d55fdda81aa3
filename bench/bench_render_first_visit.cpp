// The window's first visit to every screen, from the launch as a player starts it: the splash's
// ten seconds, then each screen loaded (the time its load takes is shown, as a loading screen
// would cover it) and drawn for a second and a half. For each screen, the longest frame after
// its load against that screen's median frame: the first frames of a screen must not stall on
// work that could have been done before (shader programs, model and image decoding, uploads).
// Target: no frame over 2x its screen's median. Times are each frame's wall clock and the CPU
// time of all threads (the software rasterizer's too), which a busy machine inflates less.
// Needs a display: `make bench-first-visit` runs it under Xvfb.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/shell/shell.h"
#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/services/settings_store.h"

namespace {

double median_of(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double cpu_seconds() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
}

struct Visit {
  std::string screen;
  int level = -1;  // the level the gameplay screen opens on
};

struct FrameTime {
  double wall_ms, cpu_ms;
};

FrameTime timed_frame(shell::DesktopShell& window) {
  const double c0 = cpu_seconds();
  const auto t0 = std::chrono::steady_clock::now();
  window.frame(1.0 / 60);
  return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count(),
          (cpu_seconds() - c0) * 1000};
}

void BM_FirstVisits(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no DISPLAY: run it under xvfb-run (make bench-first-visit does)");
    return;
  }
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  for (auto _ : state) {
    platform::Engine engine;
    engine.log().set_echo(false, false);
    auto& settings = engine.service<platform::Settings>();
    settings.set("shell.vsync", false);  // the work, not the display's pace
    settings.set("shell.max_fps", 0);
    settings.set("options.auto_graphics", false);
    if (!engine.load_scene_now("Splash")) {
      state.SkipWithError("the scene Splash does not load");
      return;
    }
    shell::DesktopShell window(engine, ShellOptions{0, "", 1280, 720});
    std::string error;
    if (!window.open(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    // The splash, until it opens the main menu itself.
    int splash_frames = 0;
    double splash_ms = 0;
    while (engine.active_scene().name == "Splash" && splash_frames < 1200) {
      splash_ms += timed_frame(window).wall_ms;
      ++splash_frames;
    }
    const std::vector<Visit> visits = {{"Main Menu"},      {"CharacterSelection"},     {"LevelSelection"},
                                       {"ModeSelection"},  {"CharacterCustomization"}, {"MainGamePlay", 0},
                                       {"MainGamePlay", 9}};
    std::printf("bench_render_first_visit: splash %d frames, %.0f ms in all\n", splash_frames, splash_ms);
    std::printf("  %-26s %8s %9s %9s %7s %9s %9s %7s\n", "screen", "load ms", "median", "longest", "ratio", "cpu med",
                "cpu max", "ratio");
    double worst = 0, worst_cpu = 0;
    for (const Visit& v : visits) {
      double load_ms = 0;
      if (v.screen != "Main Menu") {  // the splash opened that one
        if (v.level >= 0) engine.store().set_int("SelectedLevel", v.level);
        const auto t0 = std::chrono::steady_clock::now();
        if (!engine.load_scene_now(v.screen)) {
          std::printf("  %-26s does not load\n", v.screen.c_str());
          continue;
        }
        load_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      }
      std::vector<double> wall, cpu;
      if (std::getenv("BENCH_FIRST_VISIT_CLOCK")) {  // where a profile of the run sees the visit begin
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        std::printf("  %s from %.3f s\n", v.screen.c_str(), static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9);
      }
      for (int i = 0; i < 90; ++i) {
        const FrameTime t = timed_frame(window);
        wall.push_back(t.wall_ms);
        cpu.push_back(t.cpu_ms);
      }
      const double med = median_of(wall), longest = *std::max_element(wall.begin(), wall.end());
      const double cmed = median_of(cpu), cmax = *std::max_element(cpu.begin(), cpu.end());
      const double ratio = med > 0 ? longest / med : 0, cratio = cmed > 0 ? cmax / cmed : 0;
      worst = std::max(worst, ratio);
      worst_cpu = std::max(worst_cpu, cratio);
      const std::string name = v.level >= 0 ? v.screen + " (level " + std::to_string(v.level) + ")" : v.screen;
      const long at = std::max_element(wall.begin(), wall.end()) - wall.begin();
      std::printf("  %-26s %8.1f %9.2f %9.2f %6.2fx %9.2f %9.2f %6.2fx  (longest: frame %ld)\n", name.c_str(), load_ms,
                  med, longest, ratio, cmed, cmax, cratio, at);
    }
    std::printf(
        "bench_render_first_visit: longest first-visit frame %.2fx its screen's median (wall), %.2fx (CPU); "
        "target 2x\n",
        worst, worst_cpu);
    state.counters["worst_ratio"] = worst;
    state.counters["worst_cpu_ratio"] = worst_cpu;
  }
}
BENCHMARK(BM_FirstVisits)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

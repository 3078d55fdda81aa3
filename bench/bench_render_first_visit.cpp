// The window's first visit to every screen, from the launch as a player starts it on a fresh
// install: the splash's ten seconds, then each screen and panel as the player meets it (the
// menus, the settings and their controls page, level selection, character selection, a level
// from its first frame through its opening cutscene and on after it, the pause, win and fail
// dialogs). A scene's load is timed apart, as a loading screen covers it; the frames after it
// are the visit. For each screen, the longest frame of its visit against its median: the first
// frames of a screen must not stall on work that could have been done before (shader programs,
// model and image decoding, uploads). Target: no frame over 2x its screen's median.
//
// Every run is a fresh process on a fresh data folder, one after another, so each is a first
// launch. A first-use cost is paid at the same frame in every run; a stall from another program
// on a shared machine lands on some run's frame, and a busy machine slows all of a run's frames
// (the software rasterizer spreads each frame over every core and waits for the slowest). So
// each frame's time is its fastest across the runs, and that judges: a frame slow in every
// launch is a hitch of the game's own. Beside it: the same ratio with each frame's median
// across the runs, the CPU time of all threads (the rasterizer's too; a first-use cost is CPU
// work, a busy machine adds little of it), how many single runs had a frame over 2x, and the
// machine's load average. BENCH_FIRST_VISIT_RUNS sets the runs (default 5).
// The splash's own frames carry the warm-up by design (one model file a frame behind the
// launch screen, which waits anyway): they are shown, not judged.
// Needs a display: `make bench-first-visit` runs it under Xvfb.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/host.h"
#include "app/script.h"
#include "app/shell/shell.h"
#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/services/settings_store.h"

namespace {

constexpr const char* kChildFlag = "--first-visit-run";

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

// One screen or panel: how it is reached (a scene loaded, or script lines the player's presses
// stand for), then the frames it is drawn for.
struct Visit {
  std::string name;
  std::string scene;   // loaded before the visit; "" = stays on the scene of the one before
  int level = -1;      // "SelectedLevel" for the scene
  std::string script;  // run (no frames pass) before the visit
  int frames = 90;
};

const std::vector<Visit>& visits() {
  static const std::vector<Visit> v = {
      {"Main Menu", "", -1, "", 120},
      {"Settings", "", -1, "click SettingsCanvas/SettingsButton", 60},
      {"Settings: controls", "", -1, "click SettingsCanvas/SettingsPanel/ControlsButton", 60},
      {"Main Menu, settings shut", "", -1, "call SettingsMenu.HideControls\ncall SettingsMenu.Close", 60},
      {"LevelSelection", "LevelSelection", -1, "", 90},
      {"CharacterSelection", "CharacterSelection", -1, "", 90},
      {"ModeSelection", "ModeSelection", -1, "", 90},
      {"CharacterCustomization", "CharacterCustomization", -1, "", 90},
      // The opening cutscene plays from the level's first frame.
      {"Level 0: cutscene", "MainGamePlay", 0, "", 300},
      {"Level 0: play", "", -1, "click Canvas/CutsceneBars/SkipButton", 180},
      // Each dialog comes up with an interstitial ad over it, which the player closes.
      {"Level 0: pause's ad", "", -1, "call GameManager.PauseButton\nads expect interstitial", 60},
      {"Level 0: pause", "", -1, "ads close", 60},
      {"Level 0: win's ad", "", -1, "call GameManager.ResumeButton\ncall GameManager.LevelComplete", 60},
      {"Level 0: win", "", -1, "ads close", 60},
      {"Level 9", "MainGamePlay", 9, "", 240},
      {"Level 9: fail's ad", "", -1, "call GameManager.LevelFailed", 60},
      {"Level 9: fail", "", -1, "ads close", 60},
  };
  return v;
}

// [SECTION] One run, in a process of its own: prints "visit I LOAD_MS" and "frame I WALL CPU".

int run_once() {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  char tmpl[] = "/tmp/torvane-first-visit-XXXXXX";
  if (!mkdtemp(tmpl)) {
    std::fprintf(stderr, "first visit: no temporary data folder\n");
    return 1;
  }
  struct Cleanup {
    const char* dir;
    ~Cleanup() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } cleanup{tmpl};
  int status = 0;
  {
    app::HostOptions options;
    options.data_dir = tmpl;
    options.data_dir_given = true;
    options.fresh = true;
    app::Host host(options);
    std::string error;
    if (!host.init(error) || !host.load_start_scene(error)) {
      std::fprintf(stderr, "first visit: %s\n", error.c_str());
      return 1;
    }
    platform::Engine& engine = host.engine();
    engine.log().set_echo(false, false);
    auto& settings = engine.service<platform::Settings>();
    settings.set("shell.vsync", false);  // the work, not the display's pace
    settings.set("shell.max_fps", 0);
    settings.set("options.auto_graphics", false);
    shell::DesktopShell window(engine, ShellOptions{0, "", 1280, 720});
    if (!window.open(error)) {
      std::fprintf(stderr, "first visit: %s\n", error.c_str());
      return 1;
    }
    auto frame = [&](int visit) {
      const double c0 = cpu_seconds();
      const auto t0 = std::chrono::steady_clock::now();
      window.frame(1.0 / 60);
      const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      std::printf("frame %d %.4f %.4f\n", visit, wall, (cpu_seconds() - c0) * 1000);
    };
    // The splash (visit -1), until it opens the main menu itself.
    const std::string launch = engine.active_scene().name;
    for (int i = 0; engine.active_scene().name == launch && i < 1200; ++i) frame(-1);
    app::ScriptRunner script(engine);
    for (size_t v = 0; v < visits().size() && status == 0; ++v) {
      const Visit& visit = visits()[v];
      double load_ms = 0;
      if (!visit.scene.empty()) {
        if (visit.level >= 0) engine.store().set_int("SelectedLevel", visit.level);
        engine.set_time_scale(1);
        const auto t0 = std::chrono::steady_clock::now();
        if (!engine.load_scene_now(visit.scene)) {
          std::fprintf(stderr, "first visit: the scene %s does not load\n", visit.scene.c_str());
          status = 1;
          break;
        }
        load_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      }
      if (!visit.script.empty() && !script.run_text(visit.script, visit.name, error)) {
        std::fprintf(stderr, "first visit: %s\n", error.c_str());
        status = 1;
        break;
      }
      std::printf("visit %zu %.4f\n", v, load_ms);
      for (int i = 0; i < visit.frames; ++i) frame(static_cast<int>(v));
    }
  }
  std::fflush(stdout);
  return status;
}

// [SECTION] The runs together

struct Run {
  std::map<int, std::vector<double>> wall, cpu;  // by visit, -1 the splash
  std::map<int, double> load_ms;
};

bool run_child(const std::string& self, Run& run, std::string& error) {
  FILE* p = popen(("'" + self + "' " + kChildFlag).c_str(), "r");
  if (!p) return error = "cannot start " + self, false;
  char line[256];
  while (std::fgets(line, sizeof line, p)) {
    std::istringstream in(line);
    std::string kind;
    int visit = 0;
    in >> kind >> visit;
    if (kind == "frame") {
      double wall = 0, cpu = 0;
      in >> wall >> cpu;
      run.wall[visit].push_back(wall);
      run.cpu[visit].push_back(cpu);
    } else if (kind == "visit") {
      in >> run.load_ms[visit];
    }
  }
  if (pclose(p) != 0) return error = "a run failed (its message is above)", false;
  return true;
}

// Frame by frame across the runs: the fastest, or the median.
std::vector<double> per_frame(const std::vector<Run>& runs, int visit, bool wall, bool fastest) {
  std::vector<double> out;
  for (size_t i = 0;; ++i) {
    std::vector<double> at;
    for (const Run& r : runs) {
      const auto& series = wall ? r.wall : r.cpu;
      auto it = series.find(visit);
      if (it != series.end() && i < it->second.size()) at.push_back(it->second[i]);
    }
    if (at.size() < runs.size() || at.empty()) return out;
    out.push_back(fastest ? *std::min_element(at.begin(), at.end()) : median_of(at));
  }
}

struct Ratio {
  double median = 0, longest = 0, ratio = 0;
  long at = 0;
};

Ratio ratio_of(const std::vector<double>& frames) {
  Ratio r;
  if (frames.empty()) return r;
  r.median = median_of(frames);
  auto it = std::max_element(frames.begin(), frames.end());
  r.longest = *it;
  r.at = it - frames.begin();
  r.ratio = r.median > 0 ? r.longest / r.median : 0;
  return r;
}

void BM_FirstVisits(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no DISPLAY: run it under xvfb-run (make bench-first-visit does)");
    return;
  }
  const char* runs_env = std::getenv("BENCH_FIRST_VISIT_RUNS");
  const int runs_wanted = std::max(1, runs_env ? std::atoi(runs_env) : 5);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  for (auto _ : state) {
    std::vector<Run> runs(static_cast<size_t>(runs_wanted));
    auto load_average = [] {
      double load = 0;
      if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
      }
      return load;
    };
    const double load_before = load_average();
    for (Run& run : runs) {
      std::string error;
      if (!run_child(self, run, error)) {
        state.SkipWithError(error.c_str());
        return;
      }
    }
    std::printf(
        "bench_render_first_visit: %d fresh launches; each frame its fastest of them (judged) and its median; load "
        "average %.1f before, %.1f after, on %ld cores\n",
        runs_wanted, load_before, load_average(), sysconf(_SC_NPROCESSORS_ONLN));
    const Ratio splash = ratio_of(per_frame(runs, -1, true, true));
    std::printf("  splash: %zu frames, median %.2f ms, longest %.2f ms (frame %ld; the warm-up's, not judged)\n",
                runs[0].wall[-1].size(), splash.median, splash.longest, splash.at);
    std::printf("  %-24s %8s %8s %8s %7s %7s %7s %7s %s\n", "screen", "load ms", "median", "longest", "ratio", "median",
                "cpu", "runs", "longest");
    std::printf("  %-24s %8s %8s %8s %7s %7s %7s %7s %s\n", "", "", "ms", "ms", "", "of runs", "ratio", "over 2x",
                "at frame");
    double worst = 0, worst_median = 0, worst_cpu = 0;
    std::string worst_screen;
    for (size_t v = 0; v < visits().size(); ++v) {
      const int vi = static_cast<int>(v);
      const Ratio w = ratio_of(per_frame(runs, vi, true, true));
      const Ratio m = ratio_of(per_frame(runs, vi, true, false));
      const Ratio c = ratio_of(per_frame(runs, vi, false, true));
      std::vector<double> loads;
      int single_over = 0;
      for (const Run& r : runs) {
        auto l = r.load_ms.find(vi);
        if (l != r.load_ms.end()) loads.push_back(l->second);
        auto sr = r.wall.find(vi);
        if (sr != r.wall.end() && ratio_of(sr->second).ratio > 2) ++single_over;
      }
      if (w.ratio > worst) {
        worst = w.ratio;
        worst_screen = visits()[v].name;
      }
      worst_median = std::max(worst_median, m.ratio);
      worst_cpu = std::max(worst_cpu, c.ratio);
      std::printf("  %-24s %8.1f %8.2f %8.2f %6.2fx %6.2fx %6.2fx %3d/%-3d %ld\n", visits()[v].name.c_str(),
                  median_of(loads), w.median, w.longest, w.ratio, m.ratio, c.ratio, single_over, runs_wanted, w.at);
    }
    std::printf(
        "bench_render_first_visit: longest first-visit frame %.2fx its screen's median (%s; with medians of the runs "
        "%.2fx, CPU %.2fx); target 2x: %s\n",
        worst, worst_screen.c_str(), worst_median, worst_cpu,
        worst <= 2 ? "every screen within 2x" : "NOT every screen within 2x");
    state.counters["worst_ratio"] = worst;
    state.counters["worst_median_ratio"] = worst_median;
    state.counters["worst_cpu_ratio"] = worst_cpu;
  }
}
BENCHMARK(BM_FirstVisits)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == kChildFlag) return run_once();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Frame cost when the cross-promotion descriptor and its icons land: the main menu on the real
// services (SQLite store, curl, data folder) against a local server. Target: no frame around a
// landing costs more than 2x the median frame. A landing is the descriptor's arrival (its parse,
// cache write and first display cycle), each icon's arrival (cache write, decode, the item shown)
// and the banner's periodic refresh (the pick, the icon again). With a DISPLAY (under Xvfb), the
// *Window cases time the same landings in the desktop shell's window: events, step, drawing and
// the swap.
//
// Each run prints one line: the median frame, the longest frame around a landing and their ratio,
// and the same for the frames away from any landing (how far frames spread anyway). With
// TORVANE_BENCH_TRACE=1 it also lists every frame over 2x the median with the events it recorded.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ads/BundleIdList.h"
#include "ads/PromoRefresh.h"
#include "app/host.h"
#ifdef TORVANE_BENCH_WINDOW
#include "app/shell/shell.h"
#include "platform/core/settings.h"
#endif
#include "platform/core/event_log.h"

namespace {

std::string read_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Serves the descriptor, three icons and the analytics collector on 127.0.0.1.
class PromoServer {
 public:
  // `hostile_apps` > 0 serves a descriptor of that many apps before the three real ones, each with
  // a long id, as a hostile server would (the game keeps 256 and parses off the frame). With
  // `one_id` they all share one id, so once it has been picked every refresh's pick tries them all.
  // `icon_bytes` > 0 serves every icon as that many bytes that are no picture, as big as the game
  // keeps one.
  explicit PromoServer(const std::string& asset_dir, int hostile_apps = 0, bool one_id = false, size_t icon_bytes = 0) {
    port_ = server_.bind_to_any_port("127.0.0.1");
    const std::string base = "http://127.0.0.1:" + std::to_string(port_);
    std::string descriptor = read_bytes(asset_dir + "/promo/moreapps.json");
    if (hostile_apps > 0) {
      const size_t list = descriptor.find("\"AppsList-Android\"");
      std::string more;
      for (int i = 0; i < hostile_apps; ++i)
        more += R"({"AppTitle": "Spam", "IconUrl": "http://127.0.0.1:8765/icons/none.png", "Id": "com.spam.)" +
                std::string(24, 'x') + (one_id ? std::string() : std::to_string(i)) + R"("},)";
      descriptor.insert(descriptor.find('[', list) + 1, more);
    }
    for (size_t at; (at = descriptor.find("http://127.0.0.1:8765")) != std::string::npos;)
      descriptor.replace(at, 21, base);
    server_.Get("/moreapps.json", [this, descriptor](const httplib::Request&, httplib::Response& res) {
      // Held back until the scene's first frames are over, so the landing is timed on its own.
      while (!released_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      res.set_content(descriptor, "application/json");
    });
    for (const char* icon : {"tyre-town", "cafe-racer", "bus-depot"}) {
      std::string png = read_bytes(asset_dir + "/promo/icons/" + icon + ".png");
      if (icon_bytes > 0) {
        std::mt19937 noise(7);
        png.resize(icon_bytes);
        for (char& b : png) b = static_cast<char>(noise());
      }
      server_.Get(std::string("/icons/") + icon + ".png",
                  [png](const httplib::Request&, httplib::Response& res) { res.set_content(png, "image/png"); });
    }
    server_.Get("/collect", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "image/gif"); });
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 5000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~PromoServer() {
    released_ = true;
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void hold_descriptor(bool hold) { released_ = !hold; }

 private:
  std::atomic<bool> released_{true};
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

struct TempDir {
  std::string path;
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "torvane-bench-promo-XXXXXX").string();
    if (mkdtemp(tmpl.data())) path = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

// The game thread's own CPU time: what the frame's work cost, without the time another process on
// a busy machine held the core (wall time is reported beside it).
double thread_cpu_us() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// The median frame, the longest frame around a landing and the longest elsewhere.
struct FrameStats {
  double median = 0, worst_near = 0, worst_away = 0;
  FrameStats() = default;
  FrameStats(const std::vector<double>& us, const std::vector<bool>& near) {
    std::vector<double> sorted = us;
    std::sort(sorted.begin(), sorted.end());
    median = sorted[sorted.size() / 2];
    for (size_t i = 0; i < us.size(); ++i)
      (near[i] ? worst_near : worst_away) = std::max(near[i] ? worst_near : worst_away, us[i]);
  }
  double near_x() const { return worst_near / median; }
  double away_x() const { return worst_away / median; }
};

bool is_landing(const platform::Event& e) {
  const std::string url = e.fields.value("url", "");
  return url.find("/moreapps.json") != std::string::npos || url.find("/icons/") != std::string::npos;
}

struct Case {
  bool window = false;
  int hostile_apps = 0;
  bool one_id = false;
  // > 0 starts on a data folder that an older descriptor left with that many icon files the new
  // one does not name: they go while the frames go on, and so the frames are timed until they
  // have gone too.
  int stale_icons = 0;
  size_t icon_bytes = 0;  // > 0: every icon that big
};

void run_landings(benchmark::State& state, const char* name, const Case& c) {
  const bool window = c.window;
  const int stale_icons = c.stale_icons;
  const bool trace = std::getenv("TORVANE_BENCH_TRACE") != nullptr;
  TempDir dir;
  platform::Engine probe;
  PromoServer server(probe.asset_path(""), c.hostile_apps, c.one_id, c.icon_bytes);
  const std::string config = dir.path + "/config.json";
  std::ofstream(config) << nlohmann::json{{"web", {{"analytics_collector", server.base()}}},
                                          {"crosspromo", {{"descriptor_url", server.base() + "/moreapps.json"}}}}
                               .dump();

  FrameStats wall, cpu;
  size_t landings = 0;
  for (auto _ : state) {
    app::HostOptions options;
    options.headless = true;
    options.data_dir = dir.path + "/data";
    options.data_dir_given = true;
    options.fresh = stale_icons == 0;
    if (stale_icons > 0) {
      std::error_code ec;
      std::filesystem::remove_all(options.data_dir, ec);
      std::filesystem::create_directories(options.data_dir, ec);
      for (int i = 0; i < stale_icons; ++i)
        std::ofstream(options.data_dir + "/MoreAppIcon_" + std::to_string(100 + i) + ".png") << "old icon";
    }
    options.config_file = config;
    options.start_scene = "Main Menu";
    server.hold_descriptor(true);
    app::Host host(options);
    std::string error;
    if (!host.init(error) || !host.load_start_scene(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    platform::Engine& e = host.engine();
    e.events().set_keep_in_memory(true);
    // The lists the splash screen leaves for the whole run: the picks are remembered.
    e.create_object("Adds")->add_component<BundleIdList>();
    std::function<void()> frame_of_game = [&e] { e.step(1.0 / 60); };
#ifdef TORVANE_BENCH_WINDOW
    std::unique_ptr<shell::DesktopShell> shown;
    if (window) {
      e.service<platform::Settings>().set("shell.vsync", false);  // the work, not the display's pace
      e.service<platform::Settings>().set("shell.max_fps", 0);
      shown = std::make_unique<shell::DesktopShell>(e, ShellOptions{0, "", 1280, 720});
      if (!shown->open(error)) {
        state.SkipWithError(error.c_str());
        return;
      }
      frame_of_game = [&shown] { shown->frame(1.0 / 60); };
    }
#else
    (void)window;
#endif
    for (int i = 0; i < 30; ++i) frame_of_game();  // the scene's first frames build its UI
    server.hold_descriptor(false);

    // A frame is "around a landing" from the frame a download finishes (or the refresh starts) to
    // 30 frames later: what follows from it (cache writes, decoding, the item shown) may be spread
    // over those frames.
    std::vector<double> frame_us, frame_cpu_us;
    std::vector<bool> near_landing;
    std::vector<std::string> frame_events;
    int since_landing = 1000;
    size_t landed = 0;
    bool refreshed = false;
    // Until the descriptor and the first icon have landed and settled, then a refresh and its
    // icon (and the stale icons have gone: counted between frames, every 2 s of them; the
    // descriptor names three), or 5000 frames.
    auto stale_left = [&] {
      size_t icons = 0;
      std::error_code ec;
      for (auto it = std::filesystem::directory_iterator(options.data_dir, ec);
           !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        if (it->path().filename().string().rfind("MoreAppIcon_", 0) == 0) ++icons;
      return icons > 3;
    };
    bool stale = stale_icons > 0;
    for (int frame = 0; frame < 5000; ++frame) {
      if (stale && frame % 120 == 0) stale = stale_left();
      if (landed >= 2 && since_landing > 60 && !stale && refreshed) break;
      const size_t seen = e.events().events().size();
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = thread_cpu_us();
      frame_of_game();
      if (landed >= 2 && since_landing > 60 && !refreshed) {
        // What the banner's timer does every 35 s, from inside a frame: timed as part of it.
        ads::refresh_promo_panel();
        refreshed = true;
        since_landing = 0;
      }
      const double c1 = thread_cpu_us();
      const auto t1 = std::chrono::steady_clock::now();
      frame_us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
      frame_cpu_us.push_back(c1 - c0);
      for (size_t i = seen; i < e.events().events().size(); ++i) {
        const platform::Event& ev = e.events().events()[i];
        if (ev.kind == "web request finished" && is_landing(ev)) {
          since_landing = 0;
          ++landed;
        }
      }
      near_landing.push_back(since_landing++ <= 30);
      if (trace) {
        std::string kinds;
        for (size_t i = seen; i < e.events().events().size(); ++i) {
          const platform::Event& ev = e.events().events()[i];
          if (ev.kind == "settings write") continue;  // the menu writes two every frame
          kinds += ev.kind == "log" ? ev.fields.value("text", "").substr(0, 40) : ev.kind;
          kinds += "; ";
        }
        frame_events.push_back(kinds);
      }
      // Real time between frames, as a window's frame pacing gives the network.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    landings = landed;
    wall = FrameStats(frame_us, near_landing);
    cpu = FrameStats(frame_cpu_us, near_landing);
    std::printf(
        "  %s: median frame %.1f us; longest around a landing %.1f us = %.2fx the median "
        "(longest elsewhere %.2fx); game thread's CPU time: median %.1f us, longest around a landing "
        "%.1f us = %.2fx (elsewhere %.2fx)\n",
        name, wall.median, wall.worst_near, wall.near_x(), wall.away_x(), cpu.median, cpu.worst_near, cpu.near_x(),
        cpu.away_x());
    if (trace)
      for (size_t i = 0; i < frame_us.size(); ++i)
        if (frame_us[i] > 2 * wall.median || frame_cpu_us[i] > 2 * cpu.median)
          std::printf("    frame %zu%s: %.1f us = %.2fx, CPU %.1f us = %.2fx: %s\n", i,
                      near_landing[i] ? " (landing)" : "", frame_us[i], frame_us[i] / wall.median, frame_cpu_us[i],
                      frame_cpu_us[i] / cpu.median, frame_events[i].c_str());
    std::fflush(stdout);
  }
  if (landings < 3) {
    state.SkipWithError("the descriptor, an icon and the refresh's icon did not all land within 5000 frames");
    return;
  }
  state.counters["landings"] = static_cast<double>(landings);
  state.counters["median_us"] = wall.median;
  state.counters["worst_landing_us"] = wall.worst_near;
  // The worst frame with no landing near it: how far the frames spread anyway.
  state.counters["worst_elsewhere_us"] = wall.worst_away;
  state.counters["landing_x_median"] = wall.near_x();
  state.counters["worst_x_median"] = std::max(wall.near_x(), wall.away_x());
  state.counters["cpu_median_us"] = cpu.median;
  state.counters["cpu_landing_x_median"] = cpu.near_x();
  state.counters["cpu_elsewhere_x_median"] = cpu.away_x();
}
void BM_PromoLanding(benchmark::State& state) {
  run_landings(state, "normal, headless", {});
}
BENCHMARK(BM_PromoLanding)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
// About 1 MB of descriptor, the most one may be: the landing must still cost no frame over 2x the median.
void BM_PromoLandingHostile(benchmark::State& state) {
  run_landings(state, "hostile, headless", {false, 8000});
}
BENCHMARK(BM_PromoLandingHostile)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
// The same, every app with one id: the refresh's pick tries each app twice, a line or two each.
void BM_PromoLandingHostileOneId(benchmark::State& state) {
  run_landings(state, "hostile one id, headless", {false, 8000, true});
}
BENCHMARK(BM_PromoLandingHostileOneId)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
// A start on a folder with 100,000 icons an older descriptor left: removing them must cost no
// frame over 2x the median either (worst_x_median), landing or not.
void BM_PromoLandingStaleCache(benchmark::State& state) {
  run_landings(state, "stale cache, headless", {false, 0, false, 100000});
}
BENCHMARK(BM_PromoLandingStaleCache)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
// Icons of almost 2 MB, the most one may be (and no picture): stored and read without a frame
// paying for the bytes.
void BM_PromoLandingHugeIcons(benchmark::State& state) {
  run_landings(state, "huge icons, headless", {false, 0, false, 0, (size_t{2} << 20) - 4096});
}
BENCHMARK(BM_PromoLandingHugeIcons)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

#ifdef TORVANE_BENCH_WINDOW
void BM_PromoLandingWindow(benchmark::State& state) {
  run_landings(state, "normal, window", {true});
}
void BM_PromoLandingHostileWindow(benchmark::State& state) {
  run_landings(state, "hostile one id, window", {true, 8000, true});
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef TORVANE_BENCH_WINDOW
  // Only with a display: `make bench` runs without one.
  if (std::getenv("DISPLAY")) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    for (auto [name, run] : {std::pair{"BM_PromoLandingWindow", &BM_PromoLandingWindow},
                             std::pair{"BM_PromoLandingHostileWindow", &BM_PromoLandingHostileWindow}})
      benchmark::RegisterBenchmark(name, run)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
  }
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

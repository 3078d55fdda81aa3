// Icons of the cross-promotion panel, headless: one display cycle that fetches, stores, decodes
// and shows an icon of a given declared size, with the process's peak memory over the cycle and
// the longest frame of it as counters. A valid 8192 x 8192 PNG is ~200 KB on disk.
//
//   peak_MB       the process's peak resident memory while the cycle ran (reset before each one)
//   max_frame_ms  the longest engine frame of the cycle (the decode runs on a worker meanwhile)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "../tests/crosspromo/HugePng.h"
#include "ads/BundleIdList.h"
#include "crosspromo/MoreAppsHandler.h"
#include "platform/core/engine.h"
#include "platform/services/web.h"
#include "platform/ui/list_widget.h"

namespace {

// Answers every request at once with the same bytes.
class IconWeb : public platform::WebClient {
 public:
  explicit IconWeb(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::shared_ptr<platform::WebRequest> get(const std::string& url) override {
    auto r = std::make_shared<platform::WebRequest>(url);
    r->complete(200, bytes_, "");
    return r;
  }
  void poll() override {}
  size_t in_flight() const override { return 0; }
  size_t transfers_unfinished() const override { return 0; }

 private:
  std::vector<uint8_t> bytes_;
};

// Linux keeps the peak in VmHWM; writing 5 to clear_refs starts it again from the current size.
void reset_peak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}
double peak_mb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;  // kB
  return 0;
}

void BM_IconCycle(benchmark::State& state) {
  const auto side = static_cast<uint32_t>(state.range(0));
  const std::vector<uint8_t> png = test_png::flat_png(side, side);
  double worst_frame = 0, worst_peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    IconWeb web(png);
    auto engine = std::make_unique<platform::Engine>();
    engine->set_web(&web);
    engine->create_object("Lists")->add_component<BundleIdList>();
    platform::SceneObject* panel = engine->create_object("MoreApps");
    panel->add_component<platform::ListWidget>();
    MoreAppsHandler* shelf = panel->add_component<MoreAppsHandler>();
    engine->step(1.0 / 60);
    shelf->_currentDesc = MoreAppsHandler::MoreAppsDescriptor{1, 0, {{"Tyre Town", "http://icons.test/0.png", "x.y"}}};
    reset_peak();
    state.ResumeTiming();

    shelf->StartUpdateUI(false);
    while (engine->running_sequences() > 0) {
      const auto t0 = std::chrono::steady_clock::now();
      engine->step(1.0 / 60);
      worst_frame = std::max(worst_frame,
                             std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      std::this_thread::sleep_for(std::chrono::microseconds(200));  // frames at their own pace, not a spin
    }

    state.PauseTiming();
    worst_peak = std::max(worst_peak, peak_mb());
    if (!engine->find("GP AppItem(Clone)")) state.SkipWithError("the cycle showed no item");
    engine->set_web(nullptr);
    engine.reset();
    state.ResumeTiming();
  }
  state.counters["png_KB"] = static_cast<double>(png.size()) / 1024.0;
  state.counters["peak_MB"] = worst_peak;
  state.counters["max_frame_ms"] = worst_frame;
}
// 8192: refused from its header; 4096: the largest accepted, decoded whole and shrunk; 1024 and
// 256: ordinary icons.
BENCHMARK(BM_IconCycle)->Arg(8192)->Arg(4096)->Arg(1024)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

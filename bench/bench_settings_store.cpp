// Cost of one committed write to the SQLite settings store; the game writes on button presses,
// so a write must fit well inside a frame (target: median under 200 microseconds).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/services/settings_store.h"

namespace {

struct TempStore {
  std::string dir;
  platform::Log log;
  std::unique_ptr<platform::SqliteSettingsStore> store;

  TempStore() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "torvane-bench-settings-XXXXXX").string();
    if (mkdtemp(tmpl.data())) dir = tmpl;
    store = platform::SqliteSettingsStore::open(dir + "/settings.db", log);
  }
  ~TempStore() {
    store.reset();
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

// Cycles over as many keys as the game uses, so most writes replace an existing row.
void BM_SqliteSetInt(benchmark::State& state) {
  TempStore t;
  if (!t.store) {
    state.SkipWithError("could not open a settings store in the temp folder");
    return;
  }
  std::vector<std::string> keys;
  for (int i = 0; i < 32; ++i) keys.push_back("Key" + std::to_string(i));
  int n = 0;
  for (auto _ : state) {
    t.store->set_int(keys[static_cast<size_t>(n % 32)], n);
    ++n;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SqliteSetInt)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SqliteGetInt(benchmark::State& state) {
  TempStore t;
  if (!t.store) {
    state.SkipWithError("could not open a settings store in the temp folder");
    return;
  }
  t.store->set_int("CurrentMoney", 550);
  for (auto _ : state) benchmark::DoNotOptimize(t.store->get_int("CurrentMoney"));
}
BENCHMARK(BM_SqliteGetInt)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();

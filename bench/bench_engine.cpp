// Frame cost and scene load cost of the engine (targets: frame < 50 us, largest scene < 20 ms).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/behaviour.h"
#include "platform/components.h"
#include "platform/engine.h"

using namespace platform;

namespace {
class Spinner : public Behaviour {
  TORVANE_TYPE(Spinner)
 public:
  float speed = 90;
  void update() override { object()->rotate({0, speed * static_cast<float>(engine().delta_time()), 0}); }
};
void Spinner::reflect(TypeBuilder<Spinner>& t) { t.field("speed", &Spinner::speed); }
TORVANE_REGISTER(Spinner)
}  // namespace

static void BM_Frame1000Objects(benchmark::State& state) {
  Engine e;
  for (int i = 0; i < 1000; ++i) {
    SceneObject* o = e.create_object("O" + std::to_string(i));
    o->set_position({static_cast<float>(i % 40), 0, static_cast<float>(i / 40)});
    if (i < 100) o->add_component<Spinner>();
    if (i >= 100 && i < 150) {
      auto* c = o->add_component<BoxCollider>();
      c->isTrigger = true;
    }
  }
  SceneObject* player = e.create_object("Player");
  player->add_component<Rigidbody>();
  player->add_component<BoxCollider>();
  e.step(1.0 / 60);
  for (auto _ : state) e.step(1.0 / 60);
}
BENCHMARK(BM_Frame1000Objects)->Unit(benchmark::kMicrosecond);

static void BM_LoadLargestScene(benchmark::State& state) {
  Engine e;
  std::string largest;
  uintmax_t size = 0;
  for (auto& f : std::filesystem::directory_iterator(e.asset_path("scenes")))
    if (f.file_size() > size) {
      size = f.file_size();
      largest = f.path().stem().string();
    }
  for (auto _ : state) {
    e.load_scene_file(e.asset_path("scenes/" + largest + ".json"), largest);
    benchmark::DoNotOptimize(e.object_count());
  }
  state.SetLabel(largest);
}
BENCHMARK(BM_LoadLargestScene)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// Frame cost and scene load cost of the engine (targets: frame < 50 us, largest scene < 20 ms), and
// the peer workload (BM_PeerShape, which `make bench` times beside the peer engine's own run).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/core/behaviour.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

using namespace platform;

namespace {
class Spinner : public Behaviour {
  TORVANE_TYPE(Spinner)
 public:
  float speed = 90;
  void update() override { object()->rotate({0, speed * static_cast<float>(engine().delta_time()), 0}); }
};
void Spinner::reflect(TypeBuilder<Spinner>& t) {
  t.field("speed", &Spinner::speed);
}
TORVANE_REGISTER(Spinner)

// [SECTION] Peer workload ------------------------------------------------------------------------
// The shape of the peer engine's project: 1,000 objects under one parent on a 40-wide grid, 100 of
// them ticking a float, trigger zones of 1x2x1 m 3 m apart each counting enters and exits, and a
// player box of 0.6x1.8x0.6 m walked across them on every physics step; 60 frames and 60 physics
// steps a second. The 5,000-zone variant spreads the zones over a 100-wide grid.

class Ticker : public Behaviour {
  TORVANE_TYPE(Ticker)
 public:
  float acc = 0;
  void update() override {
    acc += static_cast<float>(engine().delta_time());
    if (acc > 1.0f) acc = 0;
  }
};
void Ticker::reflect(TypeBuilder<Ticker>&) {}
TORVANE_REGISTER(Ticker)

class ZoneCounter : public Behaviour {
  TORVANE_TYPE(ZoneCounter)
 public:
  int* counter = nullptr;
  void on_trigger_enter(BoxCollider&) override { ++*counter; }
  void on_trigger_exit(BoxCollider&) override { ++*counter; }
};
void ZoneCounter::reflect(TypeBuilder<ZoneCounter>&) {}
TORVANE_REGISTER(ZoneCounter)

// Walks the peer's path, x = (k*300) mod W, z = (k*37) mod D with k = step / frames, scaled to
// the zone grid's width W and depth D.
class PathWalker : public Behaviour {
  TORVANE_TYPE(PathWalker)
 public:
  int frames = 3000;
  float width = 30, depth = 15;
  int steps = 0;
  void fixed_update() override {
    double k = static_cast<double>(steps++) / frames;
    object()->set_position({static_cast<float>(std::fmod(k * 300.0 * (width / 30.0), width)), 0,
                            static_cast<float>(std::fmod(k * 37.0 * (depth / 15.0), depth))});
  }
};
void PathWalker::reflect(TypeBuilder<PathWalker>&) {}
TORVANE_REGISTER(PathWalker)

// Appending keeps GCC 12's -Wrestrict false positive on "literal" + std::string away.
std::string numbered(const char* prefix, int i) {
  std::string s = prefix;
  s += std::to_string(i);
  return s;
}

constexpr int kPeerFrames = 3000;
constexpr int kPeerContacts = 114;  // what the peer counts over its 3,000 frames

struct PeerShape {
  std::unique_ptr<Engine> engine;
  int contacts = 0;
  PeerShape(int zones, int zones_per_row) {
    EngineConfig config;
    config.fixed_delta_time = 1.0 / 60;
    engine = std::make_unique<Engine>(config);
    Engine& e = *engine;
    SceneObject* root = e.create_object("Main");
    for (int i = 0; i < 1000; ++i) {
      SceneObject* o = e.create_object(numbered("N", i), root);
      o->set_local_position({static_cast<float>(i % 40), 0, static_cast<float>(i / 40)});
      if (i < 100) o->add_component<Ticker>();
    }
    for (int i = 0; i < zones; ++i) {
      SceneObject* z = e.create_object(numbered("Zone", i), root);
      z->set_local_position(
          {static_cast<float>((i % zones_per_row) * 3), 0, static_cast<float>((i / zones_per_row) * 3)});
      auto* c = z->add_component<BoxCollider>();
      c->isTrigger = true;
      c->size = {1, 2, 1};
      z->add_component<ZoneCounter>()->counter = &contacts;
    }
    SceneObject* player = e.create_object("Player", root);
    player->add_component<Rigidbody>();
    player->add_component<BoxCollider>()->size = {0.6f, 1.8f, 0.6f};
    auto* walker = player->add_component<PathWalker>();
    walker->frames = kPeerFrames;
    walker->width = static_cast<float>(zones_per_row * 3);
    walker->depth = static_cast<float>(((zones + zones_per_row - 1) / zones_per_row) * 3);
  }
  void run() {
    for (int f = 0; f < kPeerFrames; ++f) engine->step(1.0 / 60);
  }
};

// One iteration is the peer's whole run of 3,000 frames; per_frame_us is what the peer prints.
void run_peer_shape(benchmark::State& state, int zones, int zones_per_row, int expected_contacts) {
  auto shape = std::make_unique<PeerShape>(zones, zones_per_row);
  double run_us = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    shape->run();
    run_us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    if (expected_contacts >= 0 && shape->contacts != expected_contacts) {
      std::fprintf(stderr, "BM_PeerShape: %d contacts over %d frames, the peer counts %d\n", shape->contacts,
                   kPeerFrames, expected_contacts);
      std::abort();
    }
    shape = std::make_unique<PeerShape>(zones, zones_per_row);
    state.ResumeTiming();
  }
  state.counters["per_frame_us"] = run_us / (static_cast<double>(state.iterations()) * kPeerFrames);
}
}  // namespace

static void BM_PeerShape(benchmark::State& state) {
  run_peer_shape(state, 50, 10, kPeerContacts);
}
BENCHMARK(BM_PeerShape)->Unit(benchmark::kMillisecond);

static void BM_PeerShape5000Zones(benchmark::State& state) {
  run_peer_shape(state, 5000, 100, -1);
}
BENCHMARK(BM_PeerShape5000Zones)->Unit(benchmark::kMillisecond);

static void BM_Frame1000Objects(benchmark::State& state) {
  Engine e;
  for (int i = 0; i < 1000; ++i) {
    SceneObject* o = e.create_object(numbered("O", i));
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

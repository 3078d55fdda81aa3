// Frame cost and scene load cost of the engine (targets: frame < 50 us, largest scene < 20 ms), and
// the peer workloads (BM_PeerShape and the grown BM_GrownShape_*, which `make bench` times beside
// the peer engine's own runs; target: at least 5x faster than the peer on every one).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
// The grown shapes' extra bodies walk the same path shifted by (offset_x, offset_z).
class PathWalker : public Behaviour {
  TORVANE_TYPE(PathWalker)
 public:
  int frames = 3000;
  float width = 30, depth = 15;
  double offset_x = 0, offset_z = 0;
  int steps = 0;
  void fixed_update() override {
    double k = static_cast<double>(steps++) / frames;
    object()->set_position({static_cast<float>(std::fmod(k * 300.0 * (width / 30.0) + offset_x, width)), 0,
                            static_cast<float>(std::fmod(k * 37.0 * (depth / 15.0) + offset_z, depth))});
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

// [SECTION] Grown peer workloads -----------------------------------------------------------------
// The peer's workload grown in nodes, movers, zones and bodies, one shape per project of the peer's
// grown set: nodes on a 40-wide grid under one parent, or with depth > 1 in nodes / depth chains
// that deep (each link 1 m further on); the first `tickers` tick a float, the last `movers` (the
// deepest) move along world x at 1 m/s and turn round every second; zones 1x2x1 m 3 m apart,
// `per_row` a row; body b walks the peer's path scaled to the zone grid, shifted by (7.3 b, 3.1 b).

class Mover : public Behaviour {
  TORVANE_TYPE(Mover)
 public:
  double acc = 0, dir = 1;
  void update() override {
    double dt = engine().delta_time();
    acc += dt;
    if (acc > 1.0) {
      acc = 0;
      dir = -dir;
    }
    object()->translate({static_cast<float>(dir * dt), 0, 0}, Space::World);
  }
};
void Mover::reflect(TypeBuilder<Mover>&) {}
TORVANE_REGISTER(Mover)

struct GrownSpec {
  int nodes, tickers, movers, zones, per_row, bodies, depth;
  int peer_contacts;  // what the peer counts over its 3,000 frames
};

struct GrownShape {
  std::unique_ptr<Engine> engine;
  int contacts = 0;
  explicit GrownShape(const GrownSpec& g) {
    EngineConfig config;
    config.fixed_delta_time = 1.0 / 60;
    engine = std::make_unique<Engine>(config);
    Engine& e = *engine;
    SceneObject* root = e.create_object("Main");
    const int chains = g.nodes / g.depth;
    std::vector<SceneObject*> last;
    for (int i = 0; i < g.nodes; ++i) {
      SceneObject* o;
      if (g.depth > 1 && i >= chains) {
        SceneObject*& tip = last[static_cast<size_t>(i % chains)];
        o = e.create_object(numbered("N", i), tip);
        o->set_local_position({0, 0, 1});
        tip = o;
      } else {
        o = e.create_object(numbered("N", i), root);
        o->set_local_position({static_cast<float>(i % 40), 0, static_cast<float>(i / 40)});
        if (g.depth > 1) last.push_back(o);
      }
      if (i < g.tickers)
        o->add_component<Ticker>();
      else if (i >= g.nodes - g.movers)
        o->add_component<Mover>();
    }
    for (int i = 0; i < g.zones; ++i) {
      SceneObject* z = e.create_object(numbered("Zone", i), root);
      z->set_local_position({static_cast<float>((i % g.per_row) * 3), 0, static_cast<float>((i / g.per_row) * 3)});
      auto* c = z->add_component<BoxCollider>();
      c->isTrigger = true;
      c->size = {1, 2, 1};
      z->add_component<ZoneCounter>()->counter = &contacts;
    }
    for (int b = 0; b < g.bodies; ++b) {
      SceneObject* body = e.create_object(numbered("Body", b), root);
      body->add_component<Rigidbody>();
      body->add_component<BoxCollider>()->size = {0.6f, 1.8f, 0.6f};
      auto* walker = body->add_component<PathWalker>();
      walker->frames = kPeerFrames;
      walker->width = static_cast<float>(g.per_row * 3);
      walker->depth = static_cast<float>(((g.zones + g.per_row - 1) / g.per_row) * 3);
      walker->offset_x = b * 7.3;
      walker->offset_z = b * 3.1;
    }
  }
  void run() {
    for (int f = 0; f < kPeerFrames; ++f) engine->step(1.0 / 60);
  }
};

// One iteration is one run of 3,000 frames on a freshly built shape, as the peer measures it;
// peak_rss_mb is the process's peak resident memory so far.
void run_grown_shape(benchmark::State& state, const char* name, const GrownSpec& g) {
  double run_us = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto shape = std::make_unique<GrownShape>(g);
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    shape->run();
    run_us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    // Touching faces and float rounding may move a contact or two between engines: within 0.5%.
    if (std::abs(shape->contacts - g.peer_contacts) > g.peer_contacts / 200) {
      std::fprintf(stderr, "%s: %d contacts over %d frames, the peer counts %d\n", name, shape->contacts, kPeerFrames,
                   g.peer_contacts);
      std::abort();
    }
    state.counters["contacts"] = shape->contacts;
    shape.reset();
    state.ResumeTiming();
  }
  state.counters["per_frame_us"] = run_us / (static_cast<double>(state.iterations()) * kPeerFrames);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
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

static void BM_GrownShape_a(benchmark::State& state) {
  run_grown_shape(state, "BM_GrownShape_a", {10000, 0, 2000, 500, 25, 20, 1, 6008});
}
BENCHMARK(BM_GrownShape_a)->Unit(benchmark::kMillisecond);

static void BM_GrownShape_b_flat(benchmark::State& state) {
  run_grown_shape(state, "BM_GrownShape_b_flat", {100000, 0, 2000, 500, 25, 20, 1, 6008});
}
BENCHMARK(BM_GrownShape_b_flat)->Unit(benchmark::kMillisecond);

static void BM_GrownShape_b_deep(benchmark::State& state) {
  run_grown_shape(state, "BM_GrownShape_b_deep", {100000, 0, 2000, 500, 25, 20, 100, 6008});
}
BENCHMARK(BM_GrownShape_b_deep)->Unit(benchmark::kMillisecond);

static void BM_GrownShape_c(benchmark::State& state) {
  run_grown_shape(state, "BM_GrownShape_c", {1000, 100, 0, 5000, 100, 100, 1, 109598});
}
BENCHMARK(BM_GrownShape_c)->Unit(benchmark::kMillisecond);

// The movers of the grown shapes alone (no zones, no bodies): what one mover costs a frame, its
// update and world transforms, at the 10k shape's depth 1 and the deep shape's depth 100.
// Target: under 40 ns a mover.
static void BM_GrownShapeMovers(benchmark::State& state) {
  const int nodes = static_cast<int>(state.range(0)), depth = static_cast<int>(state.range(1));
  GrownShape shape({nodes, 0, 2000, 0, 25, 0, depth, 0});
  shape.engine->step(1.0 / 60);
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) shape.engine->step(1.0 / 60);
  double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  state.counters["ns_per_mover"] = ns / (static_cast<double>(state.iterations()) * 2000);
}
BENCHMARK(BM_GrownShapeMovers)->Args({10000, 1})->Args({100000, 100})->Unit(benchmark::kMicrosecond);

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

// Loading 100,000 objects (parse and build) under one parent, against the same number as a tree
// ten wide: the two should cost about the same, whatever the length of one list.
std::string objects_json(int first, int count, bool flat) {
  std::string s = "{\"name\": \"N" + std::to_string(first) + "\"";
  if (flat && first == 0) {
    s += ", \"children\": [";
    for (int i = 1; i < count; ++i)
      s += (i > 1 ? ", " : "") + std::string("{\"name\": \"N") + std::to_string(i) + "\"}";
    s += "]";
  } else if (!flat && first * 10 + 1 < count) {
    s += ", \"children\": [";
    for (int c = first * 10 + 1; c <= first * 10 + 10 && c < count; ++c)
      s += (c > first * 10 + 1 ? ", " : "") + objects_json(c, count, false);
    s += "]";
  }
  return s + "}";
}

static void BM_Load100kObjects(benchmark::State& state) {
  const bool flat = state.range(0) != 0;
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("torvane-bench-" + std::to_string(::getpid()) + (flat ? "-flat.json" : "-tree.json")))
                               .string();
  { std::ofstream(path) << "{\"objects\": [" << objects_json(0, 100000, flat) << "]}"; }
  for (auto _ : state) {
    state.PauseTiming();
    auto e = std::make_unique<Engine>();  // its own parse cache: every load reads the file
    state.ResumeTiming();
    e->load_scene_file(path, "Bench");
    benchmark::DoNotOptimize(e->object_count());
    state.PauseTiming();
    e.reset();
    state.ResumeTiming();
  }
  std::filesystem::remove(path);
  state.SetLabel(flat ? "100,000 siblings" : "tree ten wide");
}
BENCHMARK(BM_Load100kObjects)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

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

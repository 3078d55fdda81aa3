// Memory of a loaded 100,000-object scene (target: peak at most 120 MB for bare objects) and its
// cost per object, for objects under one parent and for one deep tree, so a cost that grows with an
// object's subtree shows; the same scene with a primitive on every object is shown beside them.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/engine.h"

namespace {

constexpr int kObjects = 100000;

enum class Shape { UnderOneParent, DeepTree, UnderOneParentWithPrimitives };

// One object as the scenes write them: a name and a pose, and maybe a primitive to draw.
void write_object(std::ofstream& out, int i, bool primitive) {
  out << "{\"name\": \"O" << i << "\", \"position\": [" << i % 40 << ", 0, " << i / 40 << "]";
  if (primitive)
    out << ", \"components\": [{\"type\": \"MeshPrimitive\", \"shape\": \"box\", \"size\": [0.5, 0.5, 0.5], "
           "\"color\": [0.2, 0.4, 0.6, 1]}]";
}

// One root holding every other object as its child.
void write_under_one_parent(std::ofstream& out, bool primitive) {
  out << "{\"objects\": [{\"name\": \"Root\", \"children\": [\n";
  for (int i = 1; i < kObjects; ++i) {
    if (i > 1) out << ",\n";
    write_object(out, i, primitive);
    out << "}";
  }
  out << "]}]}\n";
}

// Deep: one tree where object i's parent is (i - 1) / 10, about six levels.
void write_tree_node(std::ofstream& out, int i) {
  write_object(out, i, false);
  if (10 * i + 1 < kObjects) {
    out << ", \"children\": [";
    for (int c = 10 * i + 1; c <= 10 * i + 10 && c < kObjects; ++c) {
      if (c != 10 * i + 1) out << ",\n";
      write_tree_node(out, c);
    }
    out << "]";
  }
  out << "}";
}

void write_tree(std::ofstream& out) {
  out << "{\"objects\": [\n";
  write_tree_node(out, 0);
  out << "]}\n";
}

// VmRSS or VmHWM of this process in bytes.
double status_bytes(const char* field) {
  std::ifstream f("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(f, line))
    if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) * 1024.0;
  return 0;
}

// Starts the peak over again from what is resident now (Linux: "5" resets VmHWM).
void reset_peak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

struct SceneFile {
  std::string dir;
  std::string path;
  explicit SceneFile(Shape shape) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "torvane-bench-scene-XXXXXX").string();
    if (mkdtemp(tmpl.data())) dir = tmpl;
    path = dir + "/Big.json";
    std::ofstream out(path);
    if (shape == Shape::DeepTree)
      write_tree(out);
    else
      write_under_one_parent(out, shape == Shape::UnderOneParentWithPrimitives);
  }
  ~SceneFile() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

void BM_Load100kObjects(benchmark::State& state) {
  const auto shape = static_cast<Shape>(state.range(0));
  SceneFile file(shape);
  double peak = 0, per_object = 0;
  size_t objects = 0;
  for (auto _ : state) {
    reset_peak();
    const double before = status_bytes("VmRSS");
    {
      platform::Engine e;
      if (!e.load_scene_file(file.path, "Big") || !e.load_errors().empty()) {
        state.SkipWithError("the generated scene did not load cleanly");
        return;
      }
      objects = e.object_count();
      per_object = (status_bytes("VmRSS") - before) / static_cast<double>(objects);
      peak = std::max(peak, status_bytes("VmHWM"));
    }
  }
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["peak_MB"] = peak / (1024.0 * 1024.0);
  state.counters["bytes_per_object"] = per_object;
  static const char* const kLabels[] = {"under one parent", "one deep tree", "under one parent, a primitive each"};
  state.SetLabel(kLabels[state.range(0)]);
}
BENCHMARK(BM_Load100kObjects)->DenseRange(0, 2)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

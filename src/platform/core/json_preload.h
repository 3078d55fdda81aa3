// Scene and template files read and parsed on threads of their own before the game asks for them,
// so the frame that loads a scene finds its documents parsed (the way ModelCache preloads models).
// Only when the time is spent differs: a document read ahead is handed out only while its file is
// still the one that was read (same size and modification time), and a file that failed is read
// again where it is asked for, so its message comes from there.
#pragma once
#include <cstdint>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

class Engine;

class JsonPreload {
 public:
  explicit JsonPreload(Engine& engine) : engine_(engine) {}
  // Starts reading these files, each once. No-op where there are no threads.
  void preload(const std::vector<std::string>& paths);
  // preload() of every .json file under assets/scenes/ and assets/templates/.
  void preload_scenes_and_templates();
  // The document read ahead for `path`, if the file is still as it was read (waits for one still
  // being read); nullptr otherwise. Each document is handed out once.
  std::shared_ptr<nlohmann::json> take(const std::string& path, int64_t mtime_ns, int64_t size);
  // Waits until every file started is read (what is read is kept for take()).
  void settle();

 private:
  struct Read {
    int64_t mtime_ns = -1;
    int64_t size = -1;
    std::shared_ptr<nlohmann::json> doc;  // nullptr: not read (the asker reads it and reports why)
  };
  static Read read(const std::string& path);
  Engine& engine_;
  std::unordered_map<std::string, std::future<Read>> reading_;
};

}  // namespace platform

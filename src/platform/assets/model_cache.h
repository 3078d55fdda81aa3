// The engine's models by file name under assets/models/: each file is read once and shared by
// every object that draws it; a file that fails is remembered with its reason, so a scene full
// of references to it reports each reference without reading the file again.
#pragma once
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/model.h"

namespace platform {

class Engine;

class ModelCache {
 public:
  explicit ModelCache(Engine& engine) : engine_(engine) {}

  // The model, or nullptr with the reason in `error` ("no model \"car.glb\" (.../models/car.glb)").
  std::shared_ptr<const Model> get(const std::string& file, std::string& error);
  // Starts reading these files on threads of their own, so a scene that needs them later finds
  // them read (get() waits for one still being read). The results, errors included, are the same
  // as get()'s own reading; only when the time is spent differs. No-op where there are no threads.
  void preload(const std::vector<std::string>& files);
  // preload() of every model file under assets/models/.
  void preload_all();
  size_t size() const { return entries_.size(); }
  // Forgets every model (tests that rewrite a file); objects keep what they already hold.
  void clear() {
    settle();
    entries_.clear();
  }
  // Holds `model` as what `file` loads, so another engine draws the very same copy (a window's
  // warm-up scene shares the game's models, and with them their copies on the GPU).
  void adopt(const std::string& file, std::shared_ptr<const Model> model) { entries_[file] = {std::move(model), {}}; }

 private:
  struct Entry {
    std::shared_ptr<const Model> model;
    std::string error;
  };
  static Entry read(const std::string& path, const std::string& file);
  void settle();  // moves every preload into entries_, waiting for those still reading
  Engine& engine_;
  std::map<std::string, Entry> entries_;
  std::map<std::string, std::future<Entry>> reading_;
};

}  // namespace platform

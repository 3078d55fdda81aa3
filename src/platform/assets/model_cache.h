// The engine's models by file name under assets/models/: each file is read once and shared by
// every object that draws it; a file that fails is remembered with its reason, so a scene full
// of references to it reports each reference without reading the file again.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "platform/assets/model.h"

namespace platform {

class Engine;

class ModelCache {
 public:
  explicit ModelCache(Engine& engine) : engine_(engine) {}

  // The model, or nullptr with the reason in `error` ("no model \"car.glb\" (.../models/car.glb)").
  std::shared_ptr<const Model> get(const std::string& file, std::string& error);
  size_t size() const { return entries_.size(); }
  // Forgets every model (tests that rewrite a file); objects keep what they already hold.
  void clear() { entries_.clear(); }
  // Holds `model` as what `file` loads, so another engine draws the very same copy (a window's
  // warm-up scene shares the game's models, and with them their copies on the GPU).
  void adopt(const std::string& file, std::shared_ptr<const Model> model) { entries_[file] = {std::move(model), {}}; }

 private:
  struct Entry {
    std::shared_ptr<const Model> model;
    std::string error;
  };
  Engine& engine_;
  std::map<std::string, Entry> entries_;
};

}  // namespace platform

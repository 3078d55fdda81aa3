// Shared models; see model_cache.h.
#include "platform/assets/model_cache.h"

#include <filesystem>

#include "platform/assets/model_loader.h"
#include "platform/core/engine.h"

namespace platform {

// Static and given the full path, so a preload thread needs nothing from the cache. A failure
// comes back as an entry with a null model and its reason.
ModelCache::Entry ModelCache::read(const std::string& path, const std::string& file) {
  Entry e;
  if (file.empty()) {
    e.error = "no model file named";
  } else {
    std::string reason;
    e.model = load_model_file(path, file, reason);
    if (!e.model) e.error = "model \"" + file + "\": " + reason;
  }
  return e;
}

void ModelCache::preload(const std::vector<std::string>& files) {
#ifndef __EMSCRIPTEN__
  for (const std::string& file : files) {
    // Names already loaded, failed or being read are skipped, so a file is not read twice.
    if (file.empty() || entries_.count(file) || reading_.count(file)) continue;
    // The loader touches nothing shared: each thread reads its own file into its own model.
    reading_.emplace(file,
                     std::async(std::launch::async, &ModelCache::read, engine_.asset_path("models/" + file), file));
  }
#else
  (void)files;
#endif
}

void ModelCache::preload_all() {
  std::vector<std::string> files;
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives an empty loop instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(engine_.asset_path("models"), ec)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".glb" || ext == ".gltf") files.push_back(entry.path().filename().string());
  }
  preload(files);
}

void ModelCache::settle() {
  // get() on the future blocks until its thread is done.
  for (auto& [file, pending] : reading_) entries_.insert_or_assign(file, pending.get());
  reading_.clear();
}

std::shared_ptr<const Model> ModelCache::get(const std::string& file, std::string& error) {
  auto it = entries_.find(file);
  if (it == entries_.end()) {
    if (auto r = reading_.find(file); r != reading_.end()) {
      // The future's result can be taken only once, so it moves into entries_ and the pending
      // record is dropped.
      it = entries_.emplace(file, r->second.get()).first;
      reading_.erase(r);
    } else {
      it = entries_.emplace(file, read(engine_.asset_path("models/" + file), file)).first;
    }
  }
  // `error` is written only on failure; after a success it still holds the caller's text.
  if (!it->second.model) error = it->second.error;
  return it->second.model;
}

}  // namespace platform

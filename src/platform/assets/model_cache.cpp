// Shared models; see model_cache.h.
#include "platform/assets/model_cache.h"

#include "platform/assets/model_loader.h"
#include "platform/core/engine.h"

namespace platform {

std::shared_ptr<const Model> ModelCache::get(const std::string& file, std::string& error) {
  auto it = entries_.find(file);
  if (it == entries_.end()) {
    Entry e;
    if (file.empty()) {
      e.error = "no model file named";
    } else {
      std::string reason;
      e.model = load_model_file(engine_.asset_path("models/" + file), file, reason);
      if (!e.model) e.error = "model \"" + file + "\": " + reason;
    }
    it = entries_.emplace(file, std::move(e)).first;
  }
  if (!it->second.model) error = it->second.error;
  return it->second.model;
}

}  // namespace platform

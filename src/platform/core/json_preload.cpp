// Scene and template files parsed ahead; see json_preload.h.
#include "platform/core/json_preload.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/core/engine.h"
#include "platform/core/scene_loader.h"

namespace platform {

namespace {
bool file_stamp(const std::string& path, int64_t& mtime_ns, int64_t& size) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  size = static_cast<int64_t>(st.st_size);
  return true;
}
}  // namespace

JsonPreload::Read JsonPreload::read(const std::string& path) {
  Read r;
  // The stamp before the read: a file written meanwhile is newer than its stamp, so it is read again.
  if (!file_stamp(path, r.mtime_ns, r.size)) return r;
  auto doc = std::make_shared<nlohmann::json>();
  std::string error;
  if (SceneLoader::read_json_file(path, *doc, error)) r.doc = std::move(doc);
  return r;
}

void JsonPreload::preload(const std::vector<std::string>& paths) {
#ifndef __EMSCRIPTEN__
  for (const std::string& path : paths) {
    if (reading_.count(path)) continue;
    // The reader touches nothing shared: each thread parses its own file into its own document.
    reading_.emplace(path, std::async(std::launch::async, &JsonPreload::read, path));
  }
#else
  (void)paths;
#endif
}

void JsonPreload::preload_scenes_and_templates() {
  std::vector<std::string> paths;
  for (const char* dir : {"scenes", "templates"}) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(engine_.asset_path(dir), ec))
      if (entry.path().extension() == ".json") paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  preload(paths);
}

std::shared_ptr<nlohmann::json> JsonPreload::take(const std::string& path, int64_t mtime_ns, int64_t size) {
  auto it = reading_.find(path);
  if (it == reading_.end()) return nullptr;
  Read r = it->second.get();
  reading_.erase(it);
  return r.doc && r.mtime_ns == mtime_ns && r.size == size ? std::move(r.doc) : nullptr;
}

void JsonPreload::settle() {
  for (auto& [path, pending] : reading_) pending.wait();
}

}  // namespace platform

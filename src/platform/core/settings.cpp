// Deployment settings lookup with environment indirection.
#include "platform/core/settings.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

namespace platform {
namespace {

// Keeps one JSON tree and answers dotted-key lookups in it with a typed value or the caller's
// fallback. Merging lays new values over the tree: objects are combined recursively and anything
// else replaces what was there, so lists are swapped whole, not joined. The typed getters find a
// node with get, then let resolve_env swap an environment object for its value; get itself returns
// the raw node.
void merge_into(nlohmann::json& dst, const nlohmann::json& src) {
  if (!dst.is_object() || !src.is_object()) {
    dst = src;
    return;
  }
  for (auto it = src.begin(); it != src.end(); ++it) {
    if (dst.contains(it.key()) && dst[it.key()].is_object() && it.value().is_object())
      merge_into(dst[it.key()], it.value());
    else
      dst[it.key()] = it.value();
  }
}

// {"env": NAME, "default": V} reads the environment first.
const nlohmann::json* resolve_env(const nlohmann::json* v, nlohmann::json& scratch) {
  if (v && v->is_object() && v->contains("env") && (*v)["env"].is_string()) {
    if (const char* e = std::getenv((*v)["env"].get<std::string>().c_str())) {
      // The text is copied into the caller's scratch so that the returned pointer stays valid
      // after this function; scratch must outlive its use. A variable that is set but empty still
      // wins over the default.
      scratch = std::string(e);
      return &scratch;
    }
    if (v->contains("default")) return &(*v)["default"];
    return nullptr;
  }
  return v;
}

}  // namespace

void Settings::merge(const nlohmann::json& values) {
  merge_into(values_, values);
}

bool Settings::merge_file(const std::string& path, std::string& error) {
  std::ifstream f(path);
  if (!f) {
    error = path + ": cannot be opened";
    return false;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  auto j = nlohmann::json::parse(ss.str(), nullptr, false);
  if (j.is_discarded()) {
    error = path + ": not valid JSON";
    return false;
  }
  // merge_into would replace the whole tree with a list or number, so such a file is refused
  // before it touches values_.
  if (!j.is_object()) {
    error = path + ": the settings must be a JSON object";
    return false;
  }
  merge(j);
  return true;
}

// The pointer leads into values_, so a later merge or set can invalidate it; don't keep it across
// those calls.
const nlohmann::json* Settings::get(const std::string& key) const {
  const nlohmann::json* cur = &values_;
  size_t start = 0;
  while (true) {
    // For "ads.interstitial_loaded" the first pass finds "ads" and the second
    // "interstitial_loaded"; a missing part, or a non-object on the way, gives nullptr.
    size_t dot = key.find('.', start);
    // A view of the key's part: hosts and behaviours read settings every frame.
    const std::string_view part =
        std::string_view(key).substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (!cur->is_object()) return nullptr;
    auto it = cur->find(part);
    if (it == cur->end()) return nullptr;
    cur = &*it;
    if (dot == std::string::npos) return cur;
    start = dot + 1;
  }
}

void Settings::set(const std::string& key, nlohmann::json value) {
  nlohmann::json* cur = &values_;
  size_t start = 0;
  while (true) {
    size_t dot = key.find('.', start);
    std::string part = key.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // A plain value in the way is overwritten: with {"a": 1}, setting "a.b" to 2 leaves {"a":
    // {"b": 2}}.
    if (!cur->is_object()) *cur = nlohmann::json::object();
    if (dot == std::string::npos) {
      (*cur)[part] = std::move(value);
      return;
    }
    cur = &(*cur)[part];
    start = dot + 1;
  }
}

std::string Settings::get_string(const std::string& key, const std::string& fallback) const {
  nlohmann::json scratch;
  const nlohmann::json* v = resolve_env(get(key), scratch);
  if (!v) return fallback;
  if (v->is_string()) return v->get<std::string>();
  // dump gives the JSON text, so 5 reads as "5" and true as "true".
  if (v->is_number() || v->is_boolean()) return v->dump();
  return fallback;
}

int Settings::get_int(const std::string& key, int fallback) const {
  nlohmann::json scratch;
  const nlohmann::json* v = resolve_env(get(key), scratch);
  if (!v) return fallback;
  if (v->is_number_integer()) return v->get<int>();
  if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
  if (v->is_string()) {
    // Environment values arrive as text. stoi throws when there is no leading number or it exceeds
    // int, and both become the fallback.
    try {
      return std::stoi(v->get<std::string>());
    } catch (...) {
      return fallback;
    }
  }
  return fallback;
}

double Settings::get_double(const std::string& key, double fallback) const {
  nlohmann::json scratch;
  const nlohmann::json* v = resolve_env(get(key), scratch);
  if (!v || !v->is_number()) return fallback;
  return v->get<double>();
}

bool Settings::get_bool(const std::string& key, bool fallback) const {
  nlohmann::json scratch;
  const nlohmann::json* v = resolve_env(get(key), scratch);
  if (!v) return fallback;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number_integer()) return v->get<int>() != 0;
  // Other text, "yes" and "TRUE" included, reads as false, not as the fallback.
  if (v->is_string()) return v->get<std::string>() == "true" || v->get<std::string>() == "1";
  return fallback;
}

}  // namespace platform

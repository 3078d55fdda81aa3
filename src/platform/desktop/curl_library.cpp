// Opening libcurl and resolving the functions of CurlLibrary, once per file and process.
#include "platform/desktop/curl_library.h"

#include "platform/desktop/shared_library.h"

namespace platform {
namespace {

using Loaded = LoadedLibrary<CurlLibrary>;

Loaded load(const std::string& file) {
  Loaded out;
  void* handle = open_shared_library(file, out.error);
  if (!handle) return out;
  auto lib = std::make_unique<CurlLibrary>();
  decltype(&curl_global_init) global_init = nullptr;
  auto bind = [&](const char* name, auto& fn) { return bind_library_function(handle, file, name, fn, out.error); };
  const bool bound =
      bind("curl_global_init", global_init) && bind("curl_easy_init", lib->easy_init) &&
      bind("curl_easy_setopt", lib->easy_setopt) && bind("curl_easy_getinfo", lib->easy_getinfo) &&
      bind("curl_easy_cleanup", lib->easy_cleanup) && bind("curl_easy_strerror", lib->easy_strerror) &&
      bind("curl_multi_init", lib->multi_init) && bind("curl_multi_cleanup", lib->multi_cleanup) &&
      bind("curl_multi_add_handle", lib->multi_add_handle) &&
      bind("curl_multi_remove_handle", lib->multi_remove_handle) && bind("curl_multi_perform", lib->multi_perform) &&
      bind("curl_multi_poll", lib->multi_poll) && bind("curl_multi_wakeup", lib->multi_wakeup) &&
      bind("curl_multi_info_read", lib->multi_info_read) && bind("curl_multi_strerror", lib->multi_strerror);
  if (!bound) return out;
  // Not thread-safe and needed before any other call; the caller's lock covers it. Never undone:
  // other parts of the process may still hold easy handles at exit.
  if (const CURLcode code = global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    out.error = file + ": curl_global_init failed: " + lib->easy_strerror(code);
    return out;
  }
  out.library = std::move(lib);
  return out;
}

}  // namespace

const CurlLibrary* load_curl_library(const std::string& file, std::string& error) {
  return load_library_once<CurlLibrary>(file, error, load);
}

}  // namespace platform

// dlopen and dlsym with their reasons turned into the messages the callers log.
#include "platform/desktop/shared_library.h"

#include <dlfcn.h>

namespace platform {
namespace {

std::string last_dl_error() {
  const char* why = dlerror();
  return why ? why : "no reason given";
}

}  // namespace

void* open_shared_library(const std::string& file, std::string& error) {
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) error = file + " could not be loaded: " + last_dl_error();
  return handle;
}

void* find_library_symbol(void* handle, const std::string& file, const char* name, std::string& error) {
  dlerror();  // clears an older error, so the one read below is this call's
  void* address = dlsym(handle, name);
  if (!address) error = file + " has no " + name + ": " + last_dl_error();
  return address;
}

}  // namespace platform

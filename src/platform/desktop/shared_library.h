// Shared libraries opened at run time, for the heavy ones many runs never need: a program that
// links them pays for loading them and everything they pull in at every start.
#pragma once
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

// Opens `file` (a soname, found as the dynamic linker finds it, or a path) with every symbol
// bound at once; nullptr with "FILE could not be loaded: <why>" in `error`. It is never closed:
// the libraries opened here start threads and leave exit handlers behind.
void* open_shared_library(const std::string& file, std::string& error);

// The address of `name` in the library `handle` opened from `file`; nullptr with
// "FILE has no NAME: <why>" in `error`.
void* find_library_symbol(void* handle, const std::string& file, const char* name, std::string& error);

// find_library_symbol into a typed function pointer: declare the pointer with the library's own
// prototype (decltype(&curl_easy_init)) so a call through it is checked as a direct call would be.
template <typename Fn>
bool bind_library_function(void* handle, const std::string& file, const char* name, Fn& fn, std::string& error) {
  static_assert(sizeof(Fn) == sizeof(void*), "only plain function pointers are bound");
  void* address = find_library_symbol(handle, file, name, error);
  if (!address) return false;
  std::memcpy(&fn, &address, sizeof fn);
  return true;
}

// What loading a library's function table gave: the table, or why there is none.
template <typename Library>
struct LoadedLibrary {
  std::unique_ptr<Library> library;  // null when loading failed
  std::string error;
};

// Runs `load` for `file` at most once per process and library type, under one lock (so a load
// may call what is not thread-safe), and gives every later ask the same answer: the table, or
// null with the first load's reason in `error`.
template <typename Library>
const Library* load_library_once(const std::string& file, std::string& error,
                                 LoadedLibrary<Library> (*load)(const std::string&)) {
  static std::mutex lock;
  // Kept past the statics' destruction: threads using the library may still run at exit.
  static auto* loaded = new std::map<std::string, LoadedLibrary<Library>>;
  std::lock_guard<std::mutex> g(lock);
  auto it = loaded->find(file);
  if (it == loaded->end()) it = loaded->emplace(file, load(file)).first;
  if (!it->second.library) error = it->second.error;
  return it->second.library.get();
}

}  // namespace platform

// Fuzzes the scene loader with arbitrary scene files: each input loads, or gives load errors and
// loads the rest, and never aborts, overflows the stack or hangs. Templates the input names come
// from the game's assets; only the engine's own component types are linked in.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/core/engine.h"

namespace {

// Made once and never destroyed: the engine's liveness table is a static of its own, which may be
// gone by the time a static engine would be destroyed at exit.
struct Harness {
  platform::Engine engine;
  int fd = -1;
  std::string path;  // the open, already unlinked input file, reached through /proc
  int64_t stamp = 0;
  Harness() {
    engine.log().set_echo(false, false);
    engine.events().set_keep_in_memory(false);
    char tmpl[] = "/tmp/torvane-fuzz-scene-XXXXXX";
    fd = mkstemp(tmpl);
    if (fd < 0) std::abort();
    unlink(tmpl);
    path = "/proc/self/fd/" + std::to_string(fd);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness& h = *new Harness();
  if (ftruncate(h.fd, 0) != 0 || pwrite(h.fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
  // A fresh time stamp for every input: the engine keeps parsed files by time and size, and two
  // inputs of one size can land within the file system's clock tick.
  ++h.stamp;
  const timespec times[2] = {{h.stamp, 0}, {h.stamp, 0}};
  futimens(h.fd, times);
  h.engine.load_scene_file(h.path, "Fuzz");
  h.engine.step(1.0 / 60);  // what loaded runs a frame
  h.engine.clear_load_errors();
  h.engine.log().clear();
  return 0;
}

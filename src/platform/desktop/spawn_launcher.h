// The desktop's way of starting other programs: posix_spawn, never through a shell, so every
// argument reaches the program as exactly one argument. Exited programs are reaped without
// waiting, so no zombies pile up.
#pragma once
#include <string>
#include <vector>

#include "platform/services/device.h"
#include "platform/services/program_launcher.h"

namespace platform {

class SpawnLauncher : public ProgramLauncher {
 public:
  ~SpawnLauncher() override;
  // `program` is looked up on PATH when it has no slash.
  bool launch(const std::string& program, const std::vector<std::string>& args) override;
  // Pid of the last started program, for tests that wait on it; -1 when none.
  int last_pid() const { return last_pid_; }

 private:
  void reap_children();

  int last_pid_ = -1;
  std::vector<int> children_;  // started and not yet reaped
};

// Runs `program url`.
class SpawnUrlOpener : public UrlOpener {
 public:
  explicit SpawnUrlOpener(std::string program = "xdg-open") : program_(std::move(program)) {}
  // False when the program cannot be started, or for an empty URL or one starting with "-".
  bool open(const std::string& url) override;
  int last_pid() const { return launcher_.last_pid(); }

 private:
  std::string program_;
  SpawnLauncher launcher_;
};

}  // namespace platform

// Starting another program (the desktop's notifier, a link opener) without waiting for it.
#pragma once
#include <string>
#include <vector>

namespace platform {

class ProgramLauncher {
 public:
  virtual ~ProgramLauncher() = default;
  // Starts `program` with `args`, each reaching it as exactly one argument (no shell sees them).
  // False when it cannot be started, or where a host has no programs to start.
  virtual bool launch(const std::string& program, const std::vector<std::string>& args) = 0;
};

}  // namespace platform

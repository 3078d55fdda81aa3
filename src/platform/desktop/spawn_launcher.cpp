// Starting programs with posix_spawn; see spawn_launcher.h.
#include "platform/desktop/spawn_launcher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace platform {

SpawnLauncher::~SpawnLauncher() {
  reap_children();
}

void SpawnLauncher::reap_children() {
  std::erase_if(children_, [](int pid) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    // ECHILD: someone else (a test waiting on last_pid) reaped it already.
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

bool SpawnLauncher::launch(const std::string& program, const std::vector<std::string>& args) {
  reap_children();
  if (program.empty()) return false;
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = program.find('/') == std::string::npos
                     ? posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ)
                     : posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return false;
  last_pid_ = pid;
  children_.push_back(pid);
  return true;
}

bool SpawnUrlOpener::open(const std::string& url) {
  // A URL starting with "-" would reach the program as an option, and an embedded NUL would cut
  // the argument short; neither is a link anyone means to open.
  if (url.empty() || url.front() == '-' || url.find('\0') != std::string::npos) return false;
  return launcher_.launch(program_, {url});
}

}  // namespace platform

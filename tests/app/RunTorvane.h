// Runs the game binary as a process and collects what it printed, for tests of the hosts.
#pragma once
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "torvane_paths.h"

struct RunResult {
  int status;  // the exit status, -1 when the process did not exit normally (a crash)
  std::string output;
};

// `args` go to a shell as they are: quote paths with spaces. Standard error is included.
inline RunResult RunProgram(const std::string& binary, const std::string& args, const std::string& env = "") {
  std::string cmd = env + (env.empty() ? "" : " ") + binary + " " + args + " 2>&1";
  RunResult r{-1, ""};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  while (fgets(buf.data(), buf.size(), p)) r.output += buf.data();
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

inline RunResult RunTorvane(const std::string& args, const std::string& env = "") {
  return RunProgram(TORVANE_BINARY, args, env);
}

// A new private folder under /tmp; mkdtemp, so parallel runs never share one.
inline std::string MakeTempDir(const char* prefix = "torvane-test") {
  std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
  return mkdtemp(tmpl.data()) ? tmpl : std::string();
}

// `torvane todo ...`: lists and edits the advertising checklist asset from the command line.
#pragma once
#include <string>
#include <vector>

// `args` are the words after "todo". Returns the process exit code: 0 done, 1 the list could
// not be read, written or has no such item, 2 the command line is wrong.
int run_todo_command(const std::vector<std::string>& args);

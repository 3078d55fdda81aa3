// Debug log storage and echo.
#include "platform/core/log.h"

#include <cstdio>

namespace platform {

void Log::write(LogLevel level, const std::string& text) {
  // Keep the in-memory history bounded: a long session must not grow without limit.
  if (lines_.size() >= 20000) lines_.erase(lines_.begin(), lines_.begin() + 10000);
  lines_.push_back({level, text});
  if ((level == LogLevel::Error && echo_error_) || (level == LogLevel::Info && echo_info_)) {
    std::fprintf(stderr, "%s %s\n", level == LogLevel::Error ? "[error]" : "[info]", text.c_str());
  }
  for (auto& s : sinks_) s(level, text);
}

bool Log::contains(const std::string& fragment) const {
  for (const auto& l : lines_)
    if (l.text.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace platform

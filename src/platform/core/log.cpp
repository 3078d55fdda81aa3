// Debug log storage and echo.
#include "platform/core/log.h"

#include <algorithm>
#include <cstdio>

namespace platform {

namespace {

// A line quoting outside data (a downloaded id, a path) is cut here: one 4 MB id copied into a
// few lines at every refresh took the game to gigabytes within an hour.
constexpr size_t kMaxLineBytes = 4096;
// The history is bounded in bytes as well as in lines.
constexpr size_t kMaxHistoryLines = 20000;
constexpr size_t kMaxHistoryBytes = size_t{8} << 20;

// At most kMaxLineBytes, cut before a UTF-8 continuation byte, with how much was left out.
std::string capped(const std::string& text) {
  if (text.size() <= kMaxLineBytes) return text;
  size_t cut = kMaxLineBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "... (" + std::to_string(text.size() - cut) + " more bytes)";
}

}  // namespace

void Log::write(LogLevel level, const std::string& full_text) {
  const std::string text = capped(full_text);
  // Keep the in-memory history bounded: a long session must not grow without limit.
  if (lines_.size() >= kMaxHistoryLines || history_bytes_ + text.size() > kMaxHistoryBytes) {
    const size_t drop = lines_.size() / 2 + 1;
    for (size_t i = 0; i < drop && i < lines_.size(); ++i) history_bytes_ -= lines_[i].text.size();
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<long>(std::min(drop, lines_.size())));
  }
  history_bytes_ += text.size();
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

// Debug log with two levels; every line also goes to the event log when one is attached.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class LogLevel { Info, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  using Sink = std::function<void(LogLevel, const std::string&)>;

  void info(const std::string& text) { write(LogLevel::Info, text); }
  void error(const std::string& text) { write(LogLevel::Error, text); }
  // A line longer than 4 KB is cut (saying how much was left out); the history keeps the last
  // lines within 20,000 lines and 8 MB.
  void write(LogLevel level, const std::string& text);

  // Tests read back what was logged; the hosts also echo errors to stderr.
  const std::vector<LogLine>& lines() const { return lines_; }
  bool contains(const std::string& fragment) const;
  void clear() {
    lines_.clear();
    history_bytes_ = 0;
  }
  void add_sink(Sink sink) { sinks_.push_back(std::move(sink)); }
  void set_echo(bool echo_info, bool echo_error) {
    echo_info_ = echo_info;
    echo_error_ = echo_error;
  }

 private:
  std::vector<LogLine> lines_;
  size_t history_bytes_ = 0;
  std::vector<Sink> sinks_;
  bool echo_info_ = false;
  bool echo_error_ = true;
};

}  // namespace platform

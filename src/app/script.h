// Scenario scripts: one command a line, "#" comments. How level designers check their scenes and
// how the game's end-to-end tests are written. A failing step stops the script with a message
// naming the file and line.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace app {

class ScriptRunner {
 public:
  explicit ScriptRunner(platform::Engine& engine) : engine_(engine) {}

  // Runs a file; false with `error` ("file:line: command: reason") on the first failure.
  bool run_file(const std::string& path, std::string& error);
  // Runs script text; `name` is used in messages and to resolve includes.
  bool run_text(const std::string& text, const std::string& name, std::string& error);

  // Frames advance on a fixed 60 Hz clock.
  static constexpr double kFrame = 1.0 / 60.0;
  void set_fail_on_load_errors(bool v) { fail_on_load_errors_ = v; }
  // Printed lines (echo) go here; stdout by default.
  void set_output(std::function<void(const std::string&)> out) { out_ = std::move(out); }
  // Stops a run early once this much game time has passed (--seconds); 0 = no limit.
  void set_time_limit(double seconds) { time_limit_ = seconds; }
  bool hit_time_limit() const { return hit_limit_; }

  // Called after every frame the script advances (tests check what holds on each frame).
  void set_frame_observer(std::function<void()> observer) { on_frame_ = std::move(observer); }

  // Target look-up as the commands use it (exposed for tests).
  platform::SceneObject* resolve_target(const std::string& target, std::string& error);

 private:
  bool run_line(const std::vector<std::string>& words, const std::string& raw, const std::string& dir,
                std::string& error);
  bool frames(long n);
  bool field_target(const std::string& spec, platform::Component*& comp, const platform::FieldInfo*& field,
                    std::string& error);

  platform::Engine& engine_;
  bool fail_on_load_errors_ = true;
  std::function<void(const std::string&)> out_;
  std::function<void()> on_frame_;
  double time_limit_ = 0;
  bool hit_limit_ = false;
  int include_depth_ = 0;
  bool has_saved_position_ = false;
  platform::Vec3 saved_position_;
};

// Splits a line into words; a double-quoted word keeps its spaces ("\"" inside quotes is a quote).
std::vector<std::string> split_words(const std::string& line);

}  // namespace app

// Scenario scripts: one command a line, "#" comments. How level designers check their scenes and
// how the game's end-to-end tests are written. A failing step stops the script with a message
// naming the file and line.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/script_commands.h"

namespace app {

class ScriptRunner : public platform::ScriptContext {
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

  // After every frame, wait (in real time, within a bound) for the background work the game
  // started, so the same script gives the same run at any load. The headless runner does; where a
  // window or a page takes over afterwards, game time keeps pace with real time instead.
  void set_wait_for_background(bool v) { wait_for_background_ = v; }
  void wait_for_background();

  // Target look-up as the commands use it (exposed for tests).
  platform::SceneObject* resolve_target(const std::string& target, std::string& error);

  // What the commands see (platform::ScriptContext).
  platform::Engine& engine() override { return engine_; }
  const std::vector<std::string>& words() const override { return *words_; }
  std::string rest(size_t n) const override;
  bool frames(long n) override;
  bool stopped() const override;
  bool check_load_errors(std::string& error) override;
  platform::SceneObject* resolve(const std::string& target, std::string& error) override {
    return resolve_target(target, error);
  }
  void print(const std::string& line) override;
  bool include(const std::string& file, std::string& error) override;

 private:
  bool run_line(const std::vector<std::string>& words, const std::string& raw, std::string& error);

  platform::Engine& engine_;
  bool fail_on_load_errors_ = true;
  std::function<void(const std::string&)> out_;
  std::function<void()> on_frame_;
  double time_limit_ = 0;
  bool hit_limit_ = false;
  bool wait_for_background_ = false;
  int include_depth_ = 0;
  std::string dir_;  // of the file whose line runs now
  const std::vector<std::string>* words_ = nullptr;
  const std::string* raw_ = nullptr;
};

// Splits a line into words; a double-quoted word keeps its spaces ("\"" inside quotes is a quote).
std::vector<std::string> split_words(const std::string& line);

}  // namespace app

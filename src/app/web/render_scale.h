// The share of the device's pixels the game draws at. Fixed by the setting "web.render_scale"
// (0.5 to 1), or chosen from the measured frame time: a phone that cannot keep up draws fewer
// pixels, in steps, never below half; it never steps back up, so the picture does not pump.
#pragma once
#include <optional>
#include <vector>

namespace web {

class RenderScale {
 public:
  static constexpr double kMin = 0.5;
  // Frames between two decisions, and the frame interval (ms) that counts as too slow.
  static constexpr int kWindow = 90;
  static constexpr double kSlowIntervalMs = 1000.0 / 40;

  // 0 (or anything outside 0.5..1): automatic.
  void configure(double setting);
  bool fixed() const { return fixed_; }
  double value() const { return value_; }
  // After each frame: the frame's own work and the time since the last frame, in ms. A new scale
  // when it is time to change.
  std::optional<double> after_frame(double work_ms, double interval_ms);

 private:
  bool fixed_ = false;
  double value_ = 1;
  std::vector<double> intervals_;
};

}  // namespace web

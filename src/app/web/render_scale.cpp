// The automatic render scale; see render_scale.h.
#include "app/web/render_scale.h"

#include <algorithm>

namespace web {

void RenderScale::configure(double setting) {
  fixed_ = setting >= kMin && setting <= 1;
  value_ = fixed_ ? setting : 1;
  intervals_.clear();
}

std::optional<double> RenderScale::after_frame(double work_ms, double interval_ms) {
  if (fixed_ || value_ <= kMin) return std::nullopt;
  // A long gap is the tab coming back from the background, not a slow frame.
  if (interval_ms > 500) return std::nullopt;
  intervals_.push_back(std::max(work_ms, interval_ms));
  if (static_cast<int>(intervals_.size()) < kWindow) return std::nullopt;
  std::nth_element(intervals_.begin(), intervals_.begin() + kWindow / 2, intervals_.end());
  const double median = intervals_[kWindow / 2];
  intervals_.clear();
  if (median <= kSlowIntervalMs) return std::nullopt;
  value_ = std::max(kMin, value_ - 0.25);
  return value_;
}

}  // namespace web

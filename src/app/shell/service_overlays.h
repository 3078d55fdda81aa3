// What the platform stand-ins show over the game: the full-screen ad view with its close
// control, banner placeholders, the native popups as modal panels, and reminder toasts.
#pragma once
#include <deque>
#include <string>

namespace platform {
class Engine;
}

namespace shell {

struct FontSet;

class ServiceOverlays {
 public:
  // An ad view or a popup is up: pointers must not reach the game under it.
  static bool is_modal(platform::Engine& engine);
  // Closes the newest popup (answered as closed), or else the ad view.
  static void dismiss_top(platform::Engine& engine);

  // Submits the ImGui windows for this frame; `now` is real time in seconds (toasts fade on it).
  void draw(platform::Engine& engine, const FontSet& fonts, double now);

 private:
  struct Toast {
    std::string title, text;
    double until = 0;
  };
  size_t toasts_seen_ = 0;
  std::deque<Toast> toasts_;
};

}  // namespace shell

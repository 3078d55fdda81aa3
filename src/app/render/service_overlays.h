// What the platform stand-ins show over the game: the full-screen ad view with its close
// control, banner placeholders, the native popups as modal panels, and reminder toasts.
//
// One modal at a time: a network ad view is on top of everything while it is up, and a popup
// asked for meanwhile waits under it, unseen, until the ad is closed. Only the view on top is
// drawn and takes input; toasts and banners take none.
#pragma once
#include <deque>
#include <string>

namespace platform {
class Engine;
}

namespace render {

struct FontSet;

class ServiceOverlays {
 public:
  enum class Modal { None, AdView, Popup };
  // The view that takes input now.
  static Modal top(platform::Engine& engine);
  // An ad view or a popup is up: pointers must not reach the game under it.
  static bool is_modal(platform::Engine& engine) { return top(engine) != Modal::None; }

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

}  // namespace render

// The immediate-mode GUI pass: behaviours call these from on_gui. The headless host answers clicks
// queued by scripts; the desktop shell draws them with Dear ImGui.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace platform {

class GuiBackend {
 public:
  virtual ~GuiBackend() = default;
  // Draws a button; true when it was clicked this frame. Rect in pixels from the top left.
  virtual bool button(const Rect& r, const std::string& label) = 0;
  virtual void label(const Rect& r, const std::string& text) = 0;
  virtual void box(const Rect& r, const std::string& text) = 0;
};

class Gui {
 public:
  bool button(const Rect& r, const std::string& label);
  void label(const Rect& r, const std::string& text);
  void box(const Rect& r, const std::string& text);

  void set_backend(GuiBackend* b) { backend_ = b; }
  // Headless: the next GUI pass answers true for the first button with this label.
  void queue_click(const std::string& label) { queued_.push_back(label); }
  // Labels of the buttons drawn in the last pass (the runner checks gui-click against them).
  const std::vector<std::string>& last_buttons() const { return last_buttons_; }
  void begin_pass();
  void end_pass();
  bool has_queued() const { return !queued_.empty(); }
  // The label a queued click was used for in the last pass ("" when none matched).
  const std::vector<std::string>& clicked_last_pass() const { return clicked_; }

 private:
  GuiBackend* backend_ = nullptr;
  std::vector<std::string> queued_;
  std::vector<std::string> buttons_, last_buttons_, clicked_;
};

}  // namespace platform

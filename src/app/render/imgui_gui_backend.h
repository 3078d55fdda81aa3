// The engine's immediate-mode GUI pass drawn with Dear ImGui: the buttons, labels and boxes that
// behaviours call from on_gui, in one borderless window over the whole screen.
#pragma once
#include <string>

#include "app/render/ui_painter.h"
#include "platform/core/gui.h"

namespace render {

class ImGuiGuiBackend : public platform::GuiBackend {
 public:
  // Opens the pass's window; between ImGui::NewFrame and the engine's step.
  void begin_pass(float points_per_pixel, const FontSet* fonts);
  void end_pass();

  // Rects are pixels from the top left.
  bool button(const platform::Rect& r, const std::string& label) override;
  void label(const platform::Rect& r, const std::string& text) override;
  void box(const platform::Rect& r, const std::string& text) override;

  // Whether the mouse is over one of the pass's buttons (so it does not reach the canvases).
  bool is_mouse_over_button() const { return mouse_over_button_; }

 private:
  ImVec2 to_points(float x, float y) const { return {x * k_, y * k_}; }
  static constexpr float kTextSize = 16;  // points: the GUI pass's labels keep one size

  float k_ = 1;
  const FontSet* fonts_ = nullptr;
  bool open_ = false;
  bool mouse_over_button_ = false;
  bool over_this_pass_ = false;
};

}  // namespace render

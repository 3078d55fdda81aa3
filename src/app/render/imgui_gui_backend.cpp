// The GUI pass with Dear ImGui; see imgui_gui_backend.h.
#include "app/render/imgui_gui_backend.h"

#include <imgui.h>

namespace render {

// Draws buttons, labels and boxes into one Dear ImGui window that covers the main viewport.
// begin_pass() opens it, the widget calls follow and end_pass() closes it; outside that span
// widgets draw nothing and button() returns false. Pixel rects are scaled by k_ into points.
// Hovering is gathered during the pass and published by end_pass(), so is_mouse_over_button()
// answers for the last finished pass. The font set is kept as a pointer and must outlive the pass.
void ImGuiGuiBackend::begin_pass(float points_per_pixel, const FontSet* fonts) {
  k_ = points_per_pixel;
  fonts_ = fonts;
  over_this_pass_ = false;
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->Pos);
  ImGui::SetNextWindowSize(vp->Size);
  // Never brought to the front, so the stand-ins' views drawn later stay above it.
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing |
                                 ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoScrollWithMouse;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::Begin("##torvane_gui_pass", nullptr, flags);
  open_ = true;
}

void ImGuiGuiBackend::end_pass() {
  if (!open_) return;
  ImGui::End();
  // Matches the two pushes in begin_pass(), which stay in force for the whole pass.
  ImGui::PopStyleVar(2);
  open_ = false;
  mouse_over_button_ = over_this_pass_;
}

bool ImGuiGuiBackend::button(const platform::Rect& r, const std::string& label) {
  // InvisibleButton does not accept a zero size, so empty rects stop here.
  if (!open_ || r.w <= 0 || r.h <= 0) return false;
  ImVec2 min = to_points(r.x, r.y), size{r.w * k_, r.h * k_};
  ImGui::SetCursorScreenPos(min);
  // The label and place make the id, so a button keeps its press while others come and go.
  ImGui::PushID(label.c_str());
  // A place of (10, 20) gives 79210. Fractions are cut off, so a shift within one pixel keeps the
  // id, while a move to another pixel makes it a new button.
  ImGui::PushID(static_cast<int>(r.x) * 7919 + static_cast<int>(r.y));
  bool clicked = ImGui::InvisibleButton("##gui_button", size);
  bool hovered = ImGui::IsItemHovered(), held = ImGui::IsItemActive();
  ImGui::PopID();
  ImGui::PopID();
  if (hovered) over_this_pass_ = true;
  ImDrawList& draw = *ImGui::GetWindowDrawList();
  ImVec2 max{min.x + size.x, min.y + size.y};
  ImU32 fill = ImGui::GetColorU32(held ? ImGuiCol_ButtonActive : hovered ? ImGuiCol_ButtonHovered : ImGuiCol_Button);
  // A dark base goes under the theme's colour, which may be translucent.
  draw.AddRectFilled(min, max, IM_COL32(30, 34, 40, 230), 4);
  draw.AddRectFilled(min, max, fill, 4);
  draw.AddRect(min, max, IM_COL32(255, 255, 255, 90), 4);
  ImFont* font = fonts_ ? fonts_->pick(kTextSize) : ImGui::GetFont();
  draw_text_in_rect(draw, font, kTextSize, min, max, label.c_str(), "center", IM_COL32(255, 255, 255, 255));
  // True in the frame the mouse is released over the button, not when it is pressed.
  return clicked;
}

// Only painted, with no ImGui item behind it, so a label never counts as hovered.
void ImGuiGuiBackend::label(const platform::Rect& r, const std::string& text) {
  if (!open_) return;
  ImVec2 min = to_points(r.x, r.y), max = to_points(r.x + r.w, r.y + r.h);
  ImFont* font = fonts_ ? fonts_->pick(kTextSize) : ImGui::GetFont();
  draw_text_in_rect(*ImGui::GetWindowDrawList(), font, kTextSize, min, max, text.c_str(), "upper left",
                    IM_COL32(255, 255, 255, 255));
}

void ImGuiGuiBackend::box(const platform::Rect& r, const std::string& text) {
  if (!open_) return;
  ImVec2 min = to_points(r.x, r.y), max = to_points(r.x + r.w, r.y + r.h);
  ImDrawList& draw = *ImGui::GetWindowDrawList();
  draw.AddRectFilled(min, max, IM_COL32(20, 22, 26, 200), 4);
  draw.AddRect(min, max, IM_COL32(255, 255, 255, 80), 4);
  ImFont* font = fonts_ ? fonts_->pick(kTextSize) : ImGui::GetFont();
  // Starts two points lower to keep the text off the top border.
  draw_text_in_rect(draw, font, kTextSize, {min.x, min.y + 2}, max, text.c_str(), "upper center",
                    IM_COL32(255, 255, 255, 255));
}

}  // namespace render

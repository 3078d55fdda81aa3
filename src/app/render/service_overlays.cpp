// The stand-ins' views; see service_overlays.h.
#include "app/render/service_overlays.h"

#include <imgui.h>

#include "app/render/ui_painter.h"
#include "platform/core/engine.h"
#include "platform/standins/ad_mediation.h"
#include "platform/standins/admob.h"
#include "platform/standins/local_notifications.h"
#include "platform/standins/native_popup.h"

namespace render {
namespace {

constexpr ImGuiWindowFlags kPanel =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav;

void draw_ad_view(platform::AdMediation& ads, const FontSet& fonts) {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->Pos);
  ImGui::SetNextWindowSize(vp->Size);
  // Focus is taken again each frame, which keeps this window in front so that the close button
  // gets the press.
  ImGui::SetNextWindowFocus();
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(16, 18, 24, 250));
  ImGui::Begin("##ad_view", nullptr, kPanel);
  ImDrawList& draw = *ImGui::GetWindowDrawList();
  ImVec2 min = vp->Pos, max{vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y};
  const char* what = ads.showing() == "rewarded" ? "Rewarded video" : "Advertisement";
  draw_text_in_rect(draw, fonts.pick(52), 52, min, {max.x, (min.y + max.y) * 0.5f + 26}, what, "center",
                    IM_COL32(255, 255, 255, 255));
  draw_text_in_rect(draw, fonts.pick(18), 18, {min.x, (min.y + max.y) * 0.5f + 40}, {max.x, max.y}, "(ad stand-in)",
                    "upper center", IM_COL32(200, 200, 200, 255));
  ImGui::SetCursorScreenPos({max.x - 130, min.y + 20});
  ImGui::PushFont(fonts.pick(30));
  if (ImGui::Button("Close  X", {110, 44})) ads.close();
  ImGui::PopFont();
  ImGui::End();
  ImGui::PopStyleColor();
}

// The position splits into a 3 by 3 grid, and col and row (0, 1, 2) scale half the spare space.
// Position 7 gives col 1, row 2: a 320 x 50 banner in a 1080 x 1920 view lands at x = 380, y =
// 1870, before the margin.
void draw_banners(const platform::AdMob& admob, const FontSet& fonts) {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImDrawList& draw = *ImGui::GetForegroundDrawList();
  for (const auto& [name, b] : admob.banners()) {
    float w = b.width > 0 ? static_cast<float>(b.width) : vp->Size.x;  // 0 wide: a smart banner
    float h = b.height > 0 ? static_cast<float>(b.height) : 50.0f;
    int p = static_cast<int>(b.position);
    int col = p % 3, row = p / 3;  // the positions run left to right, top to bottom
    float x = vp->Pos.x + (vp->Size.x - w) * 0.5f * static_cast<float>(col);
    float y = vp->Pos.y + (vp->Size.y - h) * 0.5f * static_cast<float>(row);
    // The margin pushes inward from the edge: up for the bottom row, down for the others.
    y += row == 2 ? -static_cast<float>(b.margin_y) : static_cast<float>(b.margin_y);
    ImVec2 min{x, y}, max{x + w, y + h};
    draw.AddRectFilled(min, max, IM_COL32(235, 235, 235, 240));
    draw.AddRect(min, max, IM_COL32(90, 90, 90, 255));
    std::string label = "Ad banner  " + name;
    draw_text_in_rect(draw, fonts.pick(16), 16, min, max, label.c_str(), "center", IM_COL32(40, 40, 40, 255));
  }
}

// Needs at least one open popup, since back() on an empty list is undefined; draw() ensures this
// through top(). The last one in the list is shown.
void draw_popup(platform::NativePopup& popups, const FontSet& fonts) {
  const platform::Popup& p = popups.open_popups().back();
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->Pos);
  ImGui::SetNextWindowSize(vp->Size);
  ImGui::SetNextWindowFocus();
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 140));
  ImGui::Begin("##popup_dim", nullptr, kPanel);
  const float w = std::min(vp->Size.x * 0.8f, 560.0f);
  // Sized to its text: a child of height 0 would reach down to the bottom of the screen.
  const ImGuiStyle& style = ImGui::GetStyle();
  // The width left for text inside the child's padding. The heights below are measured with this
  // width and with the fonts used for drawing, or the box would not fit its text.
  const float wrap = w - style.WindowPadding.x * 2;
  ImGui::PushFont(fonts.pick(30));
  const float title_h = ImGui::CalcTextSize(p.title.c_str(), nullptr, false, wrap).y;
  ImGui::PopFont();
  ImGui::PushFont(fonts.pick(18));
  const float message_h = ImGui::CalcTextSize(p.message.c_str(), nullptr, false, wrap).y;
  ImGui::PopFont();
  // The 36 is the button row's height. Title, message and the three Spacing() calls put five item
  // gaps above the buttons, and the sixth is slack. With padding 8, spacing 4, a title of 30 and a
  // message of 36, h is 16 + 30 + 36 + 36 + 24 = 142.
  const float h = style.WindowPadding.y * 2 + title_h + message_h + 36 + style.ItemSpacing.y * 6;
  ImGui::SetCursorScreenPos({vp->Pos.x + (vp->Size.x - w) * 0.5f, vp->Pos.y + (vp->Size.y - h) * 0.4f});
  ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(245, 245, 247, 255));
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(20, 20, 24, 255));
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 10);
  // A child without a border gets no padding unless AlwaysUseWindowPadding is set, and both wrap
  // and h count on it.
  ImGui::BeginChild("##popup", {w, h}, false, ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar);
  ImGui::PushFont(fonts.pick(30));
  // Passed through "%s" so that a percent sign in the text is not read as a format.
  ImGui::TextWrapped("%s", p.title.c_str());
  ImGui::PopFont();
  ImGui::Spacing();
  ImGui::PushFont(fonts.pick(18));
  ImGui::TextWrapped("%s", p.message.c_str());
  ImGui::Spacing();
  ImGui::Spacing();
  // Holds a copy of the label, so it stays valid after the loop and while the popup list changes.
  std::string pressed;
  int i = 0;
  for (const auto& [label, answer] : p.buttons) {
    // Skipped before i is counted, so an empty first label does not put SameLine() ahead of the
    // first visible button.
    if (label.empty()) continue;
    if (i++ > 0) ImGui::SameLine();
    // The ID keeps buttons with equal labels apart for ImGui.
    ImGui::PushID(i);
    if (ImGui::Button(label.c_str(), {0, 36})) pressed = label;
    ImGui::PopID();
  }
  ImGui::PopFont();
  ImGui::EndChild();
  ImGui::PopStyleVar();
  ImGui::PopStyleColor(2);
  ImGui::End();
  ImGui::PopStyleColor();
  // Answered after the window is closed: the answer may open another popup.
  if (!pressed.empty()) popups.answer(pressed);
}

}  // namespace

// The ad view wins when both are open; the popup stays in its service and appears once the ad has
// closed.
ServiceOverlays::Modal ServiceOverlays::top(platform::Engine& e) {
  if (e.has_service<platform::AdMediation>() && e.service<platform::AdMediation>().is_showing()) return Modal::AdView;
  if (e.has_service<platform::NativePopup>() && e.service<platform::NativePopup>().is_open()) return Modal::Popup;
  return Modal::None;
}

void ServiceOverlays::draw(platform::Engine& engine, const FontSet& fonts, double now) {
  if (engine.has_service<platform::AdMob>()) draw_banners(engine.service<platform::AdMob>(), fonts);
  // Two full-screen windows that both took focus every frame would cancel each other's presses.
  switch (top(engine)) {
    case Modal::AdView:
      draw_ad_view(engine.service<platform::AdMediation>(), fonts);
      break;
    case Modal::Popup:
      draw_popup(engine.service<platform::NativePopup>(), fonts);
      break;
    case Modal::None:
      break;
  }
  if (engine.has_service<platform::LocalNotifications>()) {
    const auto& shown = engine.service<platform::LocalNotifications>().toasts();
    // A list shorter than the count already taken is treated as started over: with 3 seen and 1
    // now present, reading resumes at entry 0.
    if (shown.size() < toasts_seen_) toasts_seen_ = 0;
    // Each new entry gets its own end time, 4 seconds on: one taken at 10.0 goes in the first
    // frame after 14.0. Entries join in time order, so expiry only has to look at the front.
    for (; toasts_seen_ < shown.size(); ++toasts_seen_)
      toasts_.push_back({shown[toasts_seen_].title, shown[toasts_seen_].text, now + 4.0});
  }
  while (!toasts_.empty() && toasts_.front().until < now) toasts_.pop_front();
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImDrawList& draw = *ImGui::GetForegroundDrawList();
  float y = vp->Pos.y + 16;
  for (const Toast& t : toasts_) {
    const float w = std::min(vp->Size.x * 0.7f, 480.0f), h = 64;
    ImVec2 min{vp->Pos.x + (vp->Size.x - w) * 0.5f, y}, max{min.x + w, y + h};
    draw.AddRectFilled(min, max, IM_COL32(30, 32, 38, 235), 8);
    draw_text_in_rect(draw, fonts.pick(20), 20, {min.x + 12, min.y + 6}, {max.x - 12, min.y + 30}, t.title.c_str(),
                      "upper left", IM_COL32(255, 255, 255, 255));
    draw_text_in_rect(draw, fonts.pick(16), 16, {min.x + 12, min.y + 32}, {max.x - 12, max.y - 6}, t.text.c_str(),
                      "upper left", IM_COL32(210, 210, 210, 255));
    // Toasts stack downward with the oldest on top, 72 pixels apart: 16, 88, 160 from the top of
    // the view.
    y += h + 8;
  }
}

}  // namespace render

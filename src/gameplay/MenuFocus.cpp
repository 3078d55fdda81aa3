// Focus by direction over the laid-out screen; see MenuFocus.h.
#include "gameplay/MenuFocus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "frontend/KeyBindings.h"
#include "gameplay/GameManager.h"
#include "platform/core/engine.h"
#include "platform/standins/ad_mediation.h"
#include "platform/standins/native_popup.h"
#include "platform/ui/ui_tree.h"
#include "presentation/TimelineManager.h"

void MenuFocus::reflect(platform::TypeBuilder<MenuFocus>&) {}
TORVANE_REGISTER(MenuFocus)
[[maybe_unused]] static const bool kResident = platform::Engine::add_resident_type("MenuFocus");

namespace {

using platform::Vec2;

bool any_key(const platform::Input& in, std::initializer_list<const char*> names, bool held) {
  for (const char* n : names)
    if (held ? in.get_key(n) : in.get_key_down(n)) return true;
  return false;
}

constexpr std::initializer_list<const char*> kSubmit = {"return", "keypad enter", "pad a"};

// The buttons a press would reach: drawn, interactable, and not under something drawn later.
std::vector<std::pair<platform::Button*, platform::Rect>> pressable(platform::Engine& e) {
  const platform::Input& in = e.input();
  const auto ui = platform::collect_ui(e, static_cast<float>(in.screen_width), static_cast<float>(in.screen_height));
  std::vector<std::pair<platform::Button*, platform::Rect>> out;
  std::vector<signed char> takes;  // what takes pointers, asked once a widget for all the buttons
  for (size_t i = 0; i < ui.size(); ++i) {
    const platform::UiWidget& w = ui[i];
    auto* b = w.object->get_component<platform::Button>();
    if (!b || !b->enabled() || !b->interactable || w.rect.w < 2 || w.rect.h < 2) continue;
    if (platform::ui_is_covered_at(ui, i, takes)) continue;
    out.emplace_back(b, w.rect);
  }
  return out;
}

Vec2 centre(const platform::Rect& r) {
  return {r.x + r.w / 2, r.y + r.h / 2};
}

// The screen's main button: a known name, else the largest. A full-screen ad's is its close, so a
// press by habit goes on with the game instead of opening the advertised link.
platform::Button* main_button(const std::vector<std::pair<platform::Button*, platform::Rect>>& c) {
  static const char* kMain[] = {"CloseAd", "Play", "PlayButton", "Select", "SelectButton",
                                "Resume",  "Next", "Retry",      "Yes"};
  for (const char* name : kMain)
    for (const auto& [b, r] : c)
      if (b->object()->name() == name) return b;
  platform::Button* best = nullptr;
  float area = -1;
  for (const auto& [b, r] : c)
    if (r.w * r.h > area) best = b, area = r.w * r.h;
  return best;
}

}  // namespace

void MenuFocus::set_focus(platform::Button* b) {
  if (focus_ && focus_.get() != b) focus_->focused = false;
  focus_ = b;
  if (b) b->focused = keyed_;
}

bool MenuFocus::level_running() const {
  GameManager* gm = GameManager::instance;
  if (!gm || engine().time_scale() == 0) return false;
  return !(gm->ToolsPanel && gm->ToolsPanel->active_in_hierarchy());
}

// Enter or the south button stands in for a finger on the zone's button (or the cutscene's skip).
void MenuFocus::work_zone_button(bool down, bool up) {
  GameManager* gm = GameManager::instance;
  if (up && holding_) {
    holding_->release();
    holding_ = nullptr;
  }
  if (!down || !gm) return;
  if (gm->longInteractbtn && gm->longInteractbtn->active_in_hierarchy())
    if (auto* p = gm->longInteractbtn->get_component<platform::PointerEvents>()) {
      p->press();
      holding_ = p;
      return;
    }
  for (const auto& ref : {gm->actionbtn, gm->clientInteraction_btn, gm->toolsbtn})
    if (ref && ref->active_in_hierarchy())
      if (auto* b = ref->get_component<platform::Button>(); b && b->click()) return;
  // A cutscene or a dialogue leaves the mechanic nothing to walk to: the press skips it, as the
  // skip button on screen would.
  if (TimelineManager* tm = TimelineManager::Instance())
    if (platform::Button* skip = tm->SkipButton.get(); skip && skip->object()->active_in_hierarchy()) skip->click();
}

void MenuFocus::update() {
  platform::Engine& e = engine();
  const platform::Input& in = e.input();
  // In a level the player's use key (Enter unless he bound another) and the pad's south button
  // work the zone; in the menus Enter always presses too, whatever is bound.
  // Most frames no key is down at all: then none of the look-ups below can answer yes.
  auto any_set = [](const std::map<std::string, bool>& keys) {
    return std::any_of(keys.begin(), keys.end(), [](const auto& k) { return k.second; });
  };
  const bool keys = any_set(in.keys_held) || any_set(in.keys_down);
  const std::string use = keys ? KeyBindings::key(e, "use") : std::string();
  const bool use_down = keys && (in.get_key_down(use) || in.get_key_down("pad a"));
  const bool use_held = keys && (in.get_key(use) || in.get_key("pad a"));
  const bool submit_down = use_down || (keys && any_key(in, kSubmit, false));
  Vec2 dir{0, 0};
  if (keys) {
    if (any_key(in, {"up", "pad dpup"}, false)) dir = {0, 1};
    if (any_key(in, {"down", "pad dpdown"}, false)) dir = {0, -1};
    if (any_key(in, {"left", "pad dpleft"}, false)) dir = {-1, 0};
    if (any_key(in, {"right", "pad dpright"}, false)) dir = {1, 0};
  }
  const bool nav = dir.x != 0 || dir.y != 0;
  if (nav || submit_down) keyed_ = true;
  if (in.get_mouse_button_down(0) || !in.touches.empty()) keyed_ = false;

  // Popups and ad views answer their own keys (and the back key) while they are up.
  const bool service_up = (e.has_service<platform::AdMediation>() && e.service<platform::AdMediation>().is_showing()) ||
                          (e.has_service<platform::NativePopup>() && e.service<platform::NativePopup>().is_open());
  if (service_up) return;

  if (level_running()) {
    set_focus(nullptr);
    work_zone_button(use_down, holding_ && !use_held);
    return;
  }
  if (holding_) work_zone_button(false, true);

  const auto candidates = pressable(e);
  auto rect_of = [&](platform::Button* b) -> const platform::Rect* {
    for (const auto& [c, r] : candidates)
      if (c == b) return &r;
    return nullptr;
  };
  platform::Button* current = focus_.get();
  const bool was_shown = current && current->focused;
  if (current && !rect_of(current)) current = nullptr;  // gone with its screen or covered
  if (!current) current = main_button(candidates);

  if (nav && current) {
    const Vec2 from = centre(*rect_of(current));
    platform::Button* best = nullptr;
    float best_score = std::numeric_limits<float>::max();
    for (const auto& [b, r] : candidates) {
      if (b == current) continue;
      const Vec2 d{centre(r).x - from.x, centre(r).y - from.y};
      const float along = d.x * dir.x + d.y * dir.y;
      if (along <= 1) continue;
      const float across = std::fabs(d.x * dir.y - d.y * dir.x);
      const float score = along + 2 * across;  // straight ahead beats nearer but off to the side
      if (score < best_score) best_score = score, best = b;
    }
    if (best && was_shown) current = best;  // the first key only shows where the focus is
  }
  set_focus(current);
  if (submit_down && current && current->focused && was_shown) current->click();
}

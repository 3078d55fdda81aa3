// Pointer routing for the canvas UI; see pointer_router.h.
#include "app/render/pointer_router.h"

#include "platform/ui/ui.h"

namespace render {
namespace {

platform::SceneObject* hit_object(platform::Vec2 p, const std::vector<platform::UiWidget>& ui) {
  int i = platform::ui_hit(ui, p);
  return i < 0 ? nullptr : ui[static_cast<size_t>(i)].object;
}

}  // namespace

// A press that hits no widget still stores an empty record, so is_down() reports it and up() finds
// no button to click. Pressing again with the same id overwrites the old record without a release.
void PointerRouter::down(int pointer, platform::Vec2 p, const std::vector<platform::UiWidget>& ui) {
  Held held;
  if (platform::SceneObject* hit = hit_object(p, ui)) {
    held.button = platform::ui_handler<platform::Button>(hit);
    held.events = platform::ui_handler<platform::PointerEvents>(hit);
    // Checked at press time too: a slider that is not interactable now is not held, so enabling it
    // mid-press starts no drag.
    if (platform::Slider* s = platform::ui_handler<platform::Slider>(hit); s && s->interactable) held.slider = s;
    held.over_button = static_cast<bool>(held.button);
  }
  // The record goes in before the callbacks run: a press handler may show or hide widgets.
  Held& stored = pointers_[pointer] = held;
  if (platform::PointerEvents* e = stored.events.get()) e->press();
  if (stored.slider) drag_slider(stored, p, ui);
}

void PointerRouter::move(int pointer, platform::Vec2 p, const std::vector<platform::UiWidget>& ui) {
  auto it = pointers_.find(pointer);
  if (it == pointers_.end()) return;
  Held& held = it->second;
  if (held.button) {
    platform::SceneObject* hit = hit_object(p, ui);
    // Sliding off the button clears the pressed look and sliding back restores it; the press
    // itself stays held either way.
    held.over_button = hit && platform::ui_handler<platform::Button>(hit) == held.button.get();
  }
  if (held.slider) drag_slider(held, p, ui);
}

void PointerRouter::up(int pointer, platform::Vec2 p, const std::vector<platform::UiWidget>& ui) {
  auto it = pointers_.find(pointer);
  if (it == pointers_.end()) return;
  // Copied and erased before the callbacks, so is_down() and is_pressed() no longer count this
  // pointer while they run.
  Held held = it->second;
  pointers_.erase(it);
  // The release goes to the widget that was pressed, wherever the pointer is now, and comes before
  // any click.
  if (platform::PointerEvents* e = held.events.get()) e->release();
  if (platform::Button* b = held.button.get()) {
    platform::SceneObject* hit = hit_object(p, ui);
    // A click needs the release on the same button; Button::click checks interactable and active.
    if (hit && platform::ui_handler<platform::Button>(hit) == b) b->click();
  }
}

void PointerRouter::cancel_all() {
  auto held = std::move(pointers_);
  // A moved-from map has unspecified contents, so it is emptied explicitly before handlers can use
  // the router.
  pointers_.clear();
  for (auto& [id, h] : held)
    if (platform::PointerEvents* e = h.events.get()) e->release();
}

bool PointerRouter::is_pressed(const platform::Button* button) const {
  if (!button) return false;
  for (const auto& [id, h] : pointers_)
    if (h.over_button && h.button.get() == button) return true;
  return false;
}

void PointerRouter::set_hover(platform::Vec2 mouse, const std::vector<platform::UiWidget>& ui) {
  platform::SceneObject* hit = hit_object(mouse, ui);
  hovered_ = hit ? platform::ui_handler<platform::Button>(hit) : nullptr;
}

// Finds the slider's current rectangle in `ui` on each call; if it is not listed, the value stays
// as it was.
void PointerRouter::drag_slider(Held& held, platform::Vec2 p, const std::vector<platform::UiWidget>& ui) {
  platform::Slider* s = held.slider.get();
  if (!s || !s->interactable) return;
  for (const platform::UiWidget& w : ui) {
    if (w.object != s->object() || w.rect.w <= 0) continue;
    // With x 100 and width 200, a pointer at 150 gives 0.25, so a 0 to 10 slider reads 2.5; at 350
    // the 1.25 clamps to 1.
    float t = platform::clamp01((p.x - w.rect.x) / w.rect.w);
    s->set_value(s->minValue + (s->maxValue - s->minValue) * t);
    return;
  }
}

}  // namespace render

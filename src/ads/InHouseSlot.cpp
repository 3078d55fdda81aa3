// Empty in-house slots stay invisible.
#include "ads/InHouseSlot.h"

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

// Every late update tests whether the slot has a sprite of its own or an active item under
// "Content", then enables or disables the slot's Image and Text components to match. The answer is
// worked out afresh each time, so content that arrives or leaves later needs no notification.
void InHouseSlot::reflect(platform::TypeBuilder<InHouseSlot>&) {}
TORVANE_REGISTER(InHouseSlot)

namespace {

constexpr const char* kContent = "Content";

// The slot's own images and labels, the content's subtree left out: the content draws itself.
template <class T>
void show_parts(platform::SceneObject& o, bool shown) {
  if (auto* part = o.get_component<T>()) part->set_enabled(shown);
  for (platform::SceneObject* child : o.children())
    if (child->name() != kContent) show_parts<T>(*child, shown);
}

}  // namespace

bool InHouseSlot::has_content() const {
  // The image's enabled flag is not asked: show_parts turns this same image off, and a sprite set
  // while it is off must still count.
  if (const auto* image = object()->get_component<platform::Image>(); image && image->sprite) return true;
  for (platform::SceneObject* child : object()->children()) {
    if (child->name() != kContent) continue;
    for (platform::SceneObject* item : child->children())
      if (item->active_self()) return true;
  }
  return false;
}

void InHouseSlot::on_enable() {
  late_update();
}

void InHouseSlot::late_update() {
  const bool shown = has_content();
  show_parts<platform::Image>(*object(), shown);
  show_parts<platform::Text>(*object(), shown);
}

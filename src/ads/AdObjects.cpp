// Look-ups of the advertising objects by name.
#include "ads/AdObjects.h"

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace ads {

platform::SceneObject* holder(platform::Engine& e) {
  return e.find(kHolder);
}

// Makes another holder on every call without looking for an existing one; the mark keeps it across
// scene loads.
platform::SceneObject* new_holder(platform::Engine& e) {
  platform::SceneObject* h = e.instantiate("Ban");
  e.dont_destroy_on_load(h);
  return h;
}

// Null when there is no holder, so the result needs a check before use.
platform::SceneObject* holder_child(platform::Engine& e, size_t index) {
  platform::SceneObject* h = holder(e);
  return h ? h->child(index) : nullptr;
}

platform::Canvas* holder_canvas(platform::Engine& e) {
  platform::SceneObject* h = holder(e);
  return h ? h->get_component<platform::Canvas>() : nullptr;
}

// Follows the first child three levels down from the big ad. An absent big ad gives null silently,
// while a break in the chain below it is also logged as an error.
platform::SceneObject* in_house_panel(platform::Engine& e) {
  platform::SceneObject* big = e.find(kBigAd);
  if (!big) return nullptr;
  platform::SceneObject* p = big->child(0);
  p = p ? p->child(0) : nullptr;
  p = p ? p->child(0) : nullptr;
  if (!p) e.log().error(std::string(kBigAd) + " lacks its panel at #0/#0/#0");
  return p;
}

// A null parent or missing child is ignored, so a look-up's result can be passed in unchecked.
void set_child_active(platform::SceneObject* parent, size_t index, bool active) {
  if (!parent) return;
  if (platform::SceneObject* c = parent->child(index)) c->set_active(active);
}

void remove_now(platform::Engine& e, platform::SceneObject* object) {
  if (!object) return;
  // Must come before destroy, after which the pointer should not be used.
  object->set_active(false);
  e.destroy(object);
}

}  // namespace ads

// Banner holder: singleton, layout step, refresh cycle.
#include "ads/DOYU.h"

#include "ads/AdObjects.h"
#include "ads/PromoRefresh.h"
#include "platform/core/engine.h"
#include "platform/services/device_type.h"
#include "platform/services/settings_store.h"
#include "platform/ui/ui.h"
#include "shared/SettingsKeys.h"

DOYU* DOYU::instance = nullptr;

void DOYU::reflect(platform::TypeBuilder<DOYU>& t) {
  t.op("Timer3", &DOYU::Timer3);
  t.op("Timer", &DOYU::Timer);
  t.op("Timer2", &DOYU::Timer2);
}
TORVANE_REGISTER(DOYU)

namespace {

// The promoted app's image: on the first child of the first child of the list item.
platform::Image* promoted_image(platform::Engine& e) {
  platform::SceneObject* item = e.find("GP AppItem(Clone)");
  platform::SceneObject* icon = item && item->child(0) ? item->child(0)->child(0) : nullptr;
  return icon ? icon->get_component<platform::Image>() : nullptr;
}

void set_promoted_image(platform::Engine& e, bool shown) {
  if (!ads::holder(e) || e.store().get_int(SettingsKeys::banner) == 0) return;
  if (platform::Image* image = promoted_image(e)) image->set_enabled(shown);
}

}  // namespace

void DOYU::start() {
  platform::Engine& e = engine();
  platform::SettingsStore& store = e.store();
  const bool is_holder = object()->name() == ads::kHolder;
  if (store.get_int(SettingsKeys::IsFamily) == 1) {
    e.destroy(object());
    leaving_ = true;
  }
  if (is_holder) {
    if (instance && instance != this) {
      ads::remove_now(e, object());
      return;
    }
    instance = this;
  }
  e.dont_destroy_on_load(object());
  if (platform::SceneObject* canvas_object = e.find("Canvas"); canvas_object && e.is_first_scene_loaded())
    if (auto* canvas = canvas_object->get_component<platform::Canvas>()) canvas->sortingOrder = 5;
  if (is_holder) {
    // A holder made before the main menu was first left never rotates.
    if (store.get_int(SettingsKeys::POP) == 1 && store.get_int(SettingsKeys::banner) != 0) invoke("Timer3", 35.0);
    store.set_int(SettingsKeys::update, 0);
    // The holder is usually made by a screen whose own behaviours look at its children later in
    // this very frame (the no-banner view at index 1), so its layout cannot wait for update().
    update();
  }
}

void DOYU::drop_child(platform::SceneObject* child) {
  // Destroys wait for the end of the frame; moved last, it no longer holds its index meanwhile.
  child->set_as_last_sibling();
  ads::remove_now(engine(), child);
}

void DOYU::update() {
  platform::SettingsStore& store = engine().store();
  // A holder on its way out keeps its children: they go with it, and queuing a child for
  // destruction beside its parent is not safe in the engine's destroy pass.
  if (store.get_int(SettingsKeys::update) == 0 && !leaving_) {
    platform::SceneObject* self = object();
    if (store.get_int(SettingsKeys::banner) != 2) {
      if (platform::SceneObject* second = self->child(1)) drop_child(second);
      const bool tablet = engine().service<platform::DeviceType>().is_tablet();
      if (platform::SceneObject* first = self->child(0)) first->set_local_scale({2.3f, tablet ? 0.75f : 0.45f, 1.0f});
    } else if (platform::SceneObject* first = self->child(0)) {
      drop_child(first);  // from now on the top banner view is the first child
    }
  }
  store.set_int(SettingsKeys::update, 1);
}

void DOYU::on_destroy() {
  if (instance == this) instance = nullptr;
}

void DOYU::Timer3() {
  // Without a cross-promotion controller the refresh is skipped; the cycle keeps its period.
  ads::refresh_promo_panel();
  invoke("Timer", 2.0);
}

void DOYU::Timer() {
  set_promoted_image(engine(), false);
  invoke("Timer2", 3.0);
}

void DOYU::Timer2() {
  set_promoted_image(engine(), true);
  invoke("Timer3", 30.0);
}

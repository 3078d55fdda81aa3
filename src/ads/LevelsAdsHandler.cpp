// Scrolling-list ad item: out of the list until loaded, then back at its own place.
#include "ads/LevelsAdsHandler.h"

#include "ads/AdObjects.h"
#include "ads/MainMenuIH.h"
#include "platform/core/engine.h"
#include "platform/services/settings_store.h"
#include "platform/ui/ui.h"
#include "shared/SettingsKeys.h"

// The object leaves the list in awake, waits in a sequence until the ScrollViewAdd below it
// reports an item, then returns to the scroll content at its remembered index. Apart from that,
// update keeps the holder's first child active, or reapplies the banners when Hbanner is 0.
void LevelsAdsHandler::reflect(platform::TypeBuilder<LevelsAdsHandler>& t) {
  t.field("m_ScrollRect", &LevelsAdsHandler::m_ScrollRect);
  t.field("m_ScrollViewAdd", &LevelsAdsHandler::m_ScrollViewAdd);
  t.field("c", &LevelsAdsHandler::c);
}
TORVANE_REGISTER(LevelsAdsHandler)

void LevelsAdsHandler::awake() {
  engine().instantiate("AdLoad");
  platform::SceneObject* self = object();
  // The scroll view and the sibling index must both be read before the object is detached below;
  // afterwards it has neither its ancestors nor its place.
  if (self->parent()) m_ScrollRect = self->parent()->get_component_in_parent<platform::ScrollRect>();
  m_ScrollViewAdd = self->get_component_in_children<ScrollViewAdd>(true);
  c = self->sibling_index();
  self->set_parent(nullptr);
  if (!m_ScrollViewAdd) {
    engine().log().error("LevelsAdsHandler: " + self->path() +
                         " has no ScrollViewAdd below it; it stays out of the list");
    return;
  }
  start_sequence(AdsLoadCheck());
}

platform::Sequence LevelsAdsHandler::AdsLoadCheck() {
  while (m_ScrollViewAdd && !m_ScrollViewAdd->AdLoaded) co_await platform::next_frame();
  platform::SceneObject* content = m_ScrollRect ? m_ScrollRect->content.get() : nullptr;
  if (!content) {
    engine().log().error("LevelsAdsHandler: " + object()->path() + " has no scroll view content to go back to");
    co_return;
  }
  object()->set_parent(content, false);
  // The index counts within the current parent, so this follows set_parent: an item created at
  // index 3 goes back to index 3 of the content.
  object()->set_sibling_index(c);
  object()->set_local_scale({1, 1, 1});
}

void LevelsAdsHandler::update() {
  platform::Engine& e = engine();
  platform::SettingsStore& store = e.store();
  const int hbanner = store.get_int(SettingsKeys::Hbanner);
  platform::SceneObject* holder = ads::holder(e);
  if (hbanner == 1 && store.get_int(SettingsKeys::banner) != 0 && holder) {
    ads::set_child_active(holder, 0, true);
  } else if (hbanner == 0) {
    MainMenuIH::apply_banners();
    // apply_banners itself stores 0 in Hbanner, so the 1 must be written after it; in the other
    // order this branch would run on every update.
    store.set_int(SettingsKeys::Hbanner, 1);
  }
}

// The promoted app follows the banner views of its holder.
#include "ads/BannerShelf.h"

#include "platform/core/engine.h"
#include "platform/ui/list_widget.h"
#include "platform/ui/ui.h"

void BannerShelf::reflect(platform::TypeBuilder<BannerShelf>&) {}
TORVANE_REGISTER(BannerShelf)

bool BannerShelf::has_item() const {
  const auto* list = object()->get_component<platform::ListWidget>();
  if (!list) return false;
  // A cleared item is hidden at once and only freed at the end of the frame.
  for (platform::SceneObject* item : list->items())
    if (item->active_self()) return true;
  return false;
}

void BannerShelf::on_enable() {
  late_update();
}

void BannerShelf::late_update() {
  platform::SceneObject* holder = object()->parent();
  if (!holder) return;
  const bool filled = has_item();
  // The item sits in the first banner view that is up; a view without it has nothing to draw.
  platform::SceneObject* host = nullptr;
  for (platform::SceneObject* view : holder->children()) {
    if (view == object()) continue;
    if (!host && view->active_self()) host = view;
    if (auto* background = view->get_component<platform::Image>()) background->set_enabled(filled && view == host);
  }
  auto* own = object()->get_component<platform::RectTransform>();
  auto* place = host ? host->get_component<platform::RectTransform>() : nullptr;
  if (own && place) {
    own->anchorMin = place->anchorMin;
    own->anchorMax = place->anchorMax;
    own->offsetMin = place->offsetMin;
    own->offsetMax = place->offsetMax;
  }
  // The content, not the shelf itself: hiding the shelf would stop the controller beside it.
  const auto* list = object()->get_component<platform::ListWidget>();
  platform::SceneObject* content = list ? list->content.get() : nullptr;
  const bool shown = host != nullptr;
  if (content && content != object() && content->active_self() != shown) content->set_active(shown);
}

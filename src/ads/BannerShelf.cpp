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
  bool shown = false;
  for (platform::SceneObject* view : holder->children()) {
    if (view == object()) continue;
    shown = shown || view->active_self();
    if (auto* background = view->get_component<platform::Image>()) background->set_enabled(filled);
  }
  // The content, not the shelf itself: hiding the shelf would stop the controller beside it.
  const auto* list = object()->get_component<platform::ListWidget>();
  platform::SceneObject* content = list ? list->content.get() : nullptr;
  if (content && content != object() && content->active_self() != shown) content->set_active(shown);
}

// Shared lists of picked package ids.
#include "ads/BundleIdList.h"

// Publishes the most recently awakened list through a static pointer.
BundleIdList* BundleIdList::instance = nullptr;

void BundleIdList::reflect(platform::TypeBuilder<BundleIdList>& t) {
  t.field("urls", &BundleIdList::urls);
  t.field("onlyOnDisplay", &BundleIdList::onlyOnDisplay);
}
TORVANE_REGISTER(BundleIdList)

void BundleIdList::awake() {
  instance = this;
}

void BundleIdList::on_destroy() {
  // An older list destroyed after a newer one awoke must not clear the newer one's pointer.
  if (instance == this) instance = nullptr;
}

// Slot check: the first child is one of the item copies the cross-promotion list places here.
#include "ads/ScrollViewAdd.h"

void ScrollViewAdd::reflect(platform::TypeBuilder<ScrollViewAdd>& t) {
  t.field("AdLoaded", &ScrollViewAdd::AdLoaded);
}
TORVANE_REGISTER(ScrollViewAdd)

void ScrollViewAdd::update() {
  platform::SceneObject* first = object()->child(0);
  if (first && (first->name() == "Scroll View AppItem(Clone)" || first->name() == "ScrollView Poster AppItem(Clone)")) {
    first->set_active(true);
    AdLoaded = true;
  } else {
    AdLoaded = false;
  }
}

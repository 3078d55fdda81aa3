// A list of items built from a stored template: each item is a copy with an icon, a label and a
// button, placed under the list's content container.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/type_builder.h"
#include "platform/services/device.h"

namespace platform {

// What one item shows and does.
struct ListItem {
  std::shared_ptr<const Sprite> sprite;  // empty: the icon image keeps what the template has
  std::string label;
  std::function<void()> on_click;  // added as a click listener of the item's button
};

class ListWidget : public Component {
  TORVANE_TYPE(ListWidget)
 public:
  // The stored template copied for each item; the copy is named after it with "(Clone)".
  std::string itemTemplate = "GP AppItem";
  // Where copies go; empty means under this widget's own object.
  Ref<SceneObject> content;
  // Paths inside the copy ("." is the copy itself) of the parts the item fills in.
  std::string iconPath = "#0/#0";
  std::string labelPath = "Name";
  std::string buttonPath = ".";

  // Copies the template at scale 1 and fills it in; nullptr (and a logged error) when the template
  // cannot be instantiated. A part missing from the copy is logged and skipped. Takes the copy
  // made ahead by prepare_item() when there is one, so this frame only fills it in and shows it.
  SceneObject* add_item(const ListItem& item);
  // Makes the next item's copy now, hidden, unless one is waiting already: copying the template is
  // the costly part of add_item, and the frame an item is shown in is often one a download lands in.
  void prepare_item();
  // Removes every item this list made. They are hidden at once and destroyed at the end of the
  // frame, so a look-up by name in the same frame already finds only the newer items.
  void clear();
  // The items this list holds, oldest first (destroyed ones left out).
  std::vector<SceneObject*> items() const;

 protected:
  // Reads the item template while the scene starts, so the first item shown (often in the frame a
  // download lands) builds from the parsed file instead of reading it.
  void on_first_activation() override;

 private:
  SceneObject* make_copy();

  std::vector<Ref<SceneObject>> items_;
  Ref<SceneObject> spare_;  // the hidden copy prepare_item() made, not yet an item
};

}  // namespace platform

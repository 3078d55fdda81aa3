// A list of items built from a stored template: each item is a copy with an icon, a label and a
// button, placed under the list's content container.
#include "platform/ui/list_widget.h"

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace platform {

void ListWidget::reflect(TypeBuilder<ListWidget>& t) {
  t.field("itemTemplate", &ListWidget::itemTemplate);
  t.field("content", &ListWidget::content);
  t.field("iconPath", &ListWidget::iconPath);
  t.field("labelPath", &ListWidget::labelPath);
  t.field("buttonPath", &ListWidget::buttonPath);
}
TORVANE_REGISTER(ListWidget)

namespace {

SceneObject* part_of(SceneObject& item, const std::string& path) {
  if (path.empty() || path == ".") return &item;
  return item.find_child(path);
}

}  // namespace

void ListWidget::on_first_activation() {
  std::string unused;  // a missing template is reported by add_item, where it matters
  engine().json_file(engine().asset_path("templates/" + itemTemplate + ".json"), unused);
}

SceneObject* ListWidget::make_copy() {
  SceneObject* parent = content ? content.get() : object();
  SceneObject* copy = engine().instantiate(itemTemplate, parent);
  if (!copy) {
    engine().log().error("ListWidget on " + object()->path() + ": item template \"" + itemTemplate +
                         "\" could not be instantiated");
    return nullptr;
  }
  copy->set_local_scale({1, 1, 1});
  return copy;
}

void ListWidget::prepare_item() {
  SceneObject* parent = content ? content.get() : object();
  // A spare that was moved or lost its parent is not used; a fresh copy replaces it.
  if (SceneObject* s = spare_.get(); s && s->parent() == parent) return;
  SceneObject* copy = make_copy();
  if (!copy) return;
  copy->set_active(false);
  spare_ = Ref<SceneObject>(copy);
}

SceneObject* ListWidget::add_item(const ListItem& item) {
  SceneObject* parent = content ? content.get() : object();
  SceneObject* copy = spare_.get();
  spare_ = Ref<SceneObject>();
  if (copy && copy->parent() == parent) {
    // Last among its siblings and drawn over them, as a copy made now would be.
    copy->set_sibling_index(static_cast<int>(parent->children().size()) - 1);
    copy->set_active(true);
  } else {
    if (copy) engine().destroy(copy);
    copy = make_copy();
    if (!copy) return nullptr;
  }
  items_.emplace_back(copy);

  const std::string where = "ListWidget on " + object()->path() + ": item template \"" + itemTemplate + "\"";
  if (item.sprite) {
    SceneObject* icon = part_of(*copy, iconPath);
    Image* image = icon ? icon->get_component<Image>() : nullptr;
    if (image)
      image->sprite = item.sprite;
    else
      engine().log().error(where + " has no image at \"" + iconPath + "\"");
  }
  SceneObject* label_object = part_of(*copy, labelPath);
  if (Text* label = label_object ? label_object->get_component<Text>() : nullptr)
    label->set_text(item.label);
  else
    engine().log().error(where + " has no text label at \"" + labelPath + "\"");
  if (item.on_click) {
    SceneObject* button_object = part_of(*copy, buttonPath);
    if (Button* button = button_object ? button_object->get_component<Button>() : nullptr)
      button->onClick.add_listener(item.on_click);
    else
      engine().log().error(where + " has no button at \"" + buttonPath + "\"");
  }
  return copy;
}

void ListWidget::clear() {
  for (Ref<SceneObject>& r : items_) {
    if (SceneObject* o = r.get()) {
      o->set_active(false);
      engine().destroy(o);
    }
  }
  items_.clear();
}

std::vector<SceneObject*> ListWidget::items() const {
  std::vector<SceneObject*> out;
  for (const Ref<SceneObject>& r : items_)
    if (SceneObject* o = r.get()) out.push_back(o);
  return out;
}

}  // namespace platform

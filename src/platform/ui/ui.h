// UI widgets: rectangles anchored to their parent, canvases, labels, images, sliders, buttons,
// pointer events and scroll views. Layout is against the canvas's reference resolution.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/type_builder.h"
#include "platform/services/device.h"

namespace platform {

// Anchors are fractions of the parent rectangle; offsets are pixels added to the anchored corners.
class RectTransform : public Component {
  TORVANE_TYPE(RectTransform)
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 offsetMin{-50, -15};
  Vec2 offsetMax{50, 15};
  // Moves the rectangle, keeping its size (what "set the rectangle's offsets" means in the game).
  void set_anchored_position(Vec2 p);
  Vec2 anchored_position() const;
  Vec2 size() const { return offsetMax - offsetMin; }
};

class Canvas : public Component {
  TORVANE_TYPE(Canvas)
 public:
  Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  ~Canvas() override;
  int sortingOrder = 0;
  Vec2 referenceResolution{1280, 720};
  // Every canvas in existence in the process, in no particular order (dead ones until freed), so
  // finding the UI never walks a scene looking for them. Canvases are made and freed on the
  // engine's thread, like every other object.
  static const std::vector<const Canvas*>& live() { return live_list(); }

 private:
  static std::vector<const Canvas*>& live_list();
};

class Text : public Component {
  TORVANE_TYPE(Text)
 public:
  const std::string& text() const { return text_; }
  // Records "ui text changed" when the text actually changes.
  void set_text(const std::string& t);
  int fontSize = 24;
  Color color{1, 1, 1, 1};
  std::string alignment = "center";

 private:
  std::string text_;
};

class Image : public Component {
  TORVANE_TYPE(Image)
 public:
  Color color{1, 1, 1, 1};
  std::shared_ptr<const Sprite> sprite;
  bool raycastTarget = true;  // receives touches
  float fillAmount = 1;
  // Nine-slice: this many sprite pixels at each edge keep their size (times the canvas scale)
  // while the middle stretches, so rounded panels and buttons stay round at any size. 0 stretches
  // the whole sprite.
  float sliceBorder = 0;
  // Without a sprite: the corners' radius in reference pixels (a rounded panel); 0 is square.
  float cornerRadius = 0;
};

class Slider : public Component {
  TORVANE_TYPE(Slider)
 public:
  float minValue = 0;
  float maxValue = 1;
  float value() const { return value_; }
  void set_value(float v);
  bool interactable = true;
  // The bar that shows the value (optional): its right anchor follows the value, from its left
  // anchor at the minimum to the full width at the maximum, so the track fills as it progresses.
  Ref<RectTransform> fillRect;

 protected:
  void on_first_activation() override;

 private:
  void apply_fill();
  float value_ = 0;
};

class Button : public Component {
  TORVANE_TYPE(Button)
 public:
  bool interactable = true;
  EventList onClick;
  // Holds the keyboard or gamepad focus (drawn with a ring); set by the game, not scene data.
  bool focused = false;
  // What a tap does: nothing unless the button is interactable and active in the hierarchy.
  // Returns whether the click ran.
  bool click();
};

// Pointer down and up events on a widget (the long-press button, the joystick).
class PointerEvents : public Component {
  TORVANE_TYPE(PointerEvents)
 public:
  EventList onPointerDown;
  EventList onPointerUp;
  bool is_pressed() const { return pressed_; }
  void press();
  void release();

 private:
  bool pressed_ = false;
};

class ScrollRect : public Component {
  TORVANE_TYPE(ScrollRect)
 public:
  Ref<SceneObject> content;
  bool horizontal = true;
  bool vertical = false;
  Vec2 normalizedPosition{0, 0};
};

namespace detail {
// The scale from reference pixels to screen pixels that layout uses (geometric mean of the two
// ratios; 1 on an axis whose reference size is not positive).
float layout_scale(Vec2 reference, float screen_w, float screen_h);
// A rectangle anchored in its parent's and offset by `k` times its offsets.
Rect child_rect(const Rect& parent, const RectTransform& rt, float k);
}  // namespace detail

// Lays out a widget against a screen of the given size: the rectangle of every RectTransform from
// its canvas down, scaled from the canvas's reference resolution (match width and height equally).
Rect ui_rect(const SceneObject& widget, float screen_w, float screen_h);
// The canvas a widget belongs to (nearest ancestor with one), or nullptr.
Canvas* ui_canvas(const SceneObject& widget);

}  // namespace platform

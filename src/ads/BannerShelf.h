// The cross-promotion item inside the banner holder belongs to the visible banner: it is placed in
// the first of the holder's banner views that is up and shows only while one is, and a banner view
// with no item to carry draws nothing (no empty bar over the screen's title).
#pragma once
#include "platform/core/behaviour.h"

class BannerShelf : public platform::Behaviour {
  TORVANE_TYPE(BannerShelf)
 public:
  // After every update, scheduled call and sequence of the frame: whoever showed or hid a banner
  // view this frame, the item follows before anything is drawn.
  void on_enable() override;  // no frame drawn in the old state after the object appears
  void late_update() override;
  // Whether the shelf's list holds an item on display.
  bool has_item() const;
};

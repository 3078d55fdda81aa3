// An in-house ad slot draws nothing until it has something to show: a picture on its own image,
// or an item under its child named "Content". Its frame and label appear with the content.
#pragma once
#include "platform/core/behaviour.h"

class InHouseSlot : public platform::Behaviour {
  TORVANE_TYPE(InHouseSlot)
 public:
  void on_enable() override;  // no frame drawn in the old state after the object appears
  void late_update() override;
  bool has_content() const;
};

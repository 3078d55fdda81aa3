// The slot of a scrolling-list ad item: reports whether a cross-promotion item has arrived in it.
#pragma once
#include "platform/core/behaviour.h"

class ScrollViewAdd : public platform::Behaviour {
  TORVANE_TYPE(ScrollViewAdd)
 public:
  bool AdLoaded = false;

  void update() override;
};

// Makes a subtitle line follow the player's options: shown or hidden, and at the chosen size.
// Hidden means drawn clear, not switched off, so the line is still spoken.
#pragma once
#include "platform/core/behaviour.h"
#include "platform/core/math.h"

class SubtitleOptions : public platform::Behaviour {
  TORVANE_TYPE(SubtitleOptions)
 public:
  void awake() override;
  void update() override;

 private:
  int base_size_ = 0;
  float text_alpha_ = 1, image_alpha_ = 1;
};

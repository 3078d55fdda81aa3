// Speaks the text label on its object once, with the voice of whoever is speaking.
#pragma once
#include <string>

#include "platform/core/behaviour.h"
#include "platform/ui/ui.h"

class SpeakExample : public platform::Behaviour {
  TORVANE_TYPE(SpeakExample)
 public:
  platform::Ref<platform::Text> txt;  // the label on this object, taken at start
  std::string voiceName;

  void start() override;
};

// The ad bootstrap: its four build switches become the launch values of the advertising keys.
#pragma once
#include "platform/core/behaviour.h"

class Adds : public platform::Behaviour {
  TORVANE_TYPE(Adds)
 public:
  bool SmartBanner = false;  // wins over TopBanner
  bool TopBanner = false;
  bool IsFamily = false;
  bool IsAmazon = false;  // forces family mode off

  void awake() override;
  void start() override;
};

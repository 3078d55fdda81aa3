// Marks the scene object that carries the ad SDK's AdMob set-up; no data, no behaviour.
#pragma once
#include "platform/core/behaviour.h"

class AdmobScript : public platform::Behaviour {
  TORVANE_TYPE(AdmobScript)
};

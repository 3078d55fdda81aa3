// Marks the scene object that carries the ad SDK's analytics set-up; no data, no behaviour.
#pragma once
#include "platform/core/behaviour.h"

class firebaseAnalytics : public platform::Behaviour {
  TORVANE_TYPE(firebaseAnalytics)
};

// Raises scene-bound events when its timeline object is switched on and off.
#pragma once
#include "platform/core/behaviour.h"

class TimelineEvents : public platform::Behaviour {
  TORVANE_TYPE(TimelineEvents)
 public:
  platform::EventList OnTimelineStart;
  platform::EventList OnTimelineEnd;

  void on_enable() override;
  void on_disable() override;
};

// Raises scene-bound events when its timeline object is switched on and off.
#include "presentation/TimelineEvents.h"

void TimelineEvents::reflect(platform::TypeBuilder<TimelineEvents>& t) {
  t.field("OnTimelineStart", &TimelineEvents::OnTimelineStart);
  t.field("OnTimelineEnd", &TimelineEvents::OnTimelineEnd);
}
TORVANE_REGISTER(TimelineEvents)

// An unset or empty list raises nothing.
void TimelineEvents::on_enable() {
  OnTimelineStart.invoke();
}

void TimelineEvents::on_disable() {
  OnTimelineEnd.invoke();
}

// Raises scene-bound events when its timeline object is switched on and off.
#include "presentation/TimelineEvents.h"

void TimelineEvents::reflect(platform::TypeBuilder<TimelineEvents>& t) {
  t.field("OnTimelineStart", &TimelineEvents::OnTimelineStart);
  t.field("OnTimelineEnd", &TimelineEvents::OnTimelineEnd);
}
TORVANE_REGISTER(TimelineEvents)

void TimelineEvents::on_enable() {
  if (OnTimelineStart.is_set) OnTimelineStart.invoke();
}

void TimelineEvents::on_disable() {
  if (OnTimelineEnd.is_set) OnTimelineEnd.invoke();
}

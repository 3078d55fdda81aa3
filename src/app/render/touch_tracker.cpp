// Touch phases per frame; see touch_tracker.h.
#include "app/render/touch_tracker.h"

#include <algorithm>

namespace render {

// SDL events edit finger records in place, and next_frame() turns each record into one touch,
// dropping it once its end is reported. Until then an ended record stays listed but is not found
// here, so the same SDL id going down again starts a new record.
TouchTracker::Finger* TouchTracker::find(int64_t sdl_finger) {
  for (Finger& f : fingers_)
    if (f.sdl_id == sdl_finger && !f.ended) return &f;
  return nullptr;
}

int TouchTracker::finger_down(int64_t sdl_finger, platform::Vec2 p) {
  if (Finger* f = find(sdl_finger)) return f->id;
  // Ended fingers hold their ids until reported: with 0 and 2 listed, the new one gets 1.
  int id = 0;
  while (std::any_of(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == id; })) ++id;
  fingers_.push_back({sdl_finger, id, p, p});
  return id;
}

int TouchTracker::finger_move(int64_t sdl_finger, platform::Vec2 p) {
  Finger* f = find(sdl_finger);
  if (!f) return -1;
  f->position = p;
  return f->id;
}

int TouchTracker::finger_up(int64_t sdl_finger, platform::Vec2 p) {
  Finger* f = find(sdl_finger);
  if (!f) return -1;
  f->position = p;
  f->ended = true;
  return f->id;
}

void TouchTracker::cancel_all() {
  // A lifted finger whose end is still unreported also turns Canceled.
  for (Finger& f : fingers_) f.ended = f.canceled = true;
}

std::vector<platform::Touch> TouchTracker::next_frame() {
  std::vector<platform::Touch> out;
  std::vector<int> gone;
  for (Finger& f : fingers_) {
    platform::Touch t;
    t.finger_id = f.id;
    t.position = f.position;
    // Moves within a frame merge: reported x 10, then 12 and 15, gives 5.
    t.delta = f.position - f.reported;
    if (f.began) {
      t.phase = platform::TouchPhase::Began;
      t.delta = {};
      f.began = false;  // an end in the same frame is reported next frame
    } else if (f.ended) {
      t.phase = f.canceled ? platform::TouchPhase::Canceled : platform::TouchPhase::Ended;
      gone.push_back(f.id);
    } else {
      t.phase = t.delta == platform::Vec2{} ? platform::TouchPhase::Stationary : platform::TouchPhase::Moved;
    }
    f.reported = f.position;
    out.push_back(t);
  }
  // Ids are unique within the list, so this removes just the reported ends.
  std::erase_if(fingers_, [&](const Finger& f) { return std::find(gone.begin(), gone.end(), f.id) != gone.end(); });
  return out;
}

}  // namespace render

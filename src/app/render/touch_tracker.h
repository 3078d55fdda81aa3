// Fingers from SDL touch events turned into the touches of each frame, with small finger ids
// (the lowest free one, as phones number them), phases and deltas.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/input.h"

namespace render {

class TouchTracker {
 public:
  // Positions in pixels from the bottom left. Returns the finger id the touch is known by.
  int finger_down(int64_t sdl_finger, platform::Vec2 p);
  // -1 when the finger is not known (went down before the window saw it).
  int finger_move(int64_t sdl_finger, platform::Vec2 p);
  int finger_up(int64_t sdl_finger, platform::Vec2 p);
  // Every finger ends (focus lost): each is reported once more as Canceled.
  void cancel_all();

  // The touches of this frame; call once a frame. A finger that went down and up within one
  // frame is reported Began in this frame and Ended in the next, so no press goes unseen.
  std::vector<platform::Touch> next_frame();
  size_t active_count() const { return fingers_.size(); }

 private:
  struct Finger {
    int64_t sdl_id;
    int id;
    platform::Vec2 position;
    platform::Vec2 reported;  // position in the last reported frame
    bool began = true;
    bool ended = false;
    bool canceled = false;
  };
  Finger* find(int64_t sdl_finger);
  std::vector<Finger> fingers_;
};

}  // namespace render

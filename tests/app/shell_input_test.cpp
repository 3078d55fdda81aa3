// Keyboard names and axes, and finger tracking, as the game reads them each frame.
#include <gtest/gtest.h>

#include "app/render/touch_tracker.h"
#include "app/shell/keyboard_input.h"

namespace {

using platform::TouchPhase;

// The keypad's keys have names of their own: its Enter is "enter" where the main one is "return",
// and its 4 is "[4]", so code that compares names can tell them apart.
TEST(KeyName, MatchesTheGamesSpelling) {
  struct Case {
    SDL_Keycode key;
    const char* name;
  };
  for (Case c :
       {Case{SDLK_ESCAPE, "escape"}, Case{SDLK_LSHIFT, "left shift"}, Case{SDLK_RSHIFT, "right shift"},
        Case{SDLK_w, "w"}, Case{SDLK_UP, "up"}, Case{SDLK_SPACE, "space"}, Case{SDLK_RETURN, "return"},
        Case{SDLK_KP_ENTER, "enter"}, Case{SDLK_KP_4, "[4]"}, Case{SDLK_F3, "f3"}, Case{SDLK_LCTRL, "left ctrl"}})
    EXPECT_EQ(shell::key_name(c.key), c.name);
}

TEST(DigitalAxis, ReachesFullTiltAndStopsWithinATenthOfASecond) {
  constexpr double kFrame = 1.0 / 60;
  shell::DigitalAxis a;
  a.update(1, kFrame);
  EXPECT_GT(a.value(), 0.0f);
  EXPECT_LT(a.value(), 1.0f);  // eased in, not a step
  // Counts from 1 because one update has already run: six updates of 1/60 s make the 0.1 s.
  for (int i = 1; i < 6; ++i) a.update(1, kFrame);
  EXPECT_FLOAT_EQ(a.value(), 1.0f);  // full within 0.1 s
  for (int i = 0; i < 6; ++i) a.update(0, kFrame);
  EXPECT_FLOAT_EQ(a.value(), 0.0f);  // and stopped as fast, never past 0
  // One long step lands on full tilt, so the reversal below starts from the far end.
  a.update(1, 1.0);
  // Reversing starts from 0, not from +1.
  EXPECT_LT(a.update(-1, kFrame), 0.0f);
  EXPECT_GT(a.value(), -1.0f);
}

TEST(KeyboardState, WasdAndArrowsDriveTheSameAxes) {
  shell::KeyboardState k;
  k.key_down("d");
  k.key_down("up");
  // A second is ten times the ramp, so the axes are at rest and can be compared with whole
  // numbers.
  k.update_axes(1.0);
  EXPECT_FLOAT_EQ(k.horizontal(), 1);
  EXPECT_FLOAT_EQ(k.vertical(), 1);
  k.key_down("a");  // both directions held cancel out
  k.update_axes(1.0);
  EXPECT_FLOAT_EQ(k.horizontal(), 0);
  k.release_all();
  k.update_axes(1.0);
  EXPECT_FLOAT_EQ(k.vertical(), 0);
}

// Keeps the order of the touches, so comparing the result checks their number as well as their
// phases.
std::vector<TouchPhase> phases(const std::vector<platform::Touch>& t) {
  std::vector<TouchPhase> out;
  for (auto& x : t) out.push_back(x.phase);
  return out;
}

TEST(TouchTracker, PhasesAndDeltasOverFrames) {
  render::TouchTracker t;
  // The tracker hands out its own small id, 0 here, not the device's 1001.
  EXPECT_EQ(t.finger_down(1001, {10, 10}), 0);
  auto f1 = t.next_frame();
  ASSERT_EQ(f1.size(), 1u);
  EXPECT_EQ(f1[0].phase, TouchPhase::Began);
  EXPECT_EQ(phases(t.next_frame()), std::vector<TouchPhase>{TouchPhase::Stationary});
  t.finger_move(1001, {25, 12});
  auto f3 = t.next_frame();
  EXPECT_EQ(f3[0].phase, TouchPhase::Moved);
  // The delta is measured from the last frame's position: (25, 12) less (10, 10) is (15, 2).
  EXPECT_EQ(f3[0].delta, (platform::Vec2{15, 2}));
  t.finger_up(1001, {25, 12});
  EXPECT_EQ(phases(t.next_frame()), std::vector<TouchPhase>{TouchPhase::Ended});
  EXPECT_TRUE(t.next_frame().empty());
}

TEST(TouchTracker, ATapWithinOneFrameIsStillSeenAsBeganThenEnded) {
  render::TouchTracker t;
  // Both events come before any frame is read, so the release has to wait one frame or the game
  // would never see Began.
  t.finger_down(7, {5, 5});
  t.finger_up(7, {5, 5});
  EXPECT_EQ(phases(t.next_frame()), std::vector<TouchPhase>{TouchPhase::Began});
  EXPECT_EQ(phases(t.next_frame()), std::vector<TouchPhase>{TouchPhase::Ended});
  EXPECT_EQ(t.active_count(), 0u);
}

TEST(TouchTracker, FingerIdsAreTheLowestFreeOnes) {
  render::TouchTracker t;
  EXPECT_EQ(t.finger_down(500, {}), 0);
  EXPECT_EQ(t.finger_down(501, {}), 1);
  t.next_frame();
  // The next frame reports the end and frees id 0; finger 501 still holds 1.
  t.finger_up(500, {});
  t.next_frame();
  EXPECT_EQ(t.finger_down(502, {}), 0);   // the first finger's id is free again
  EXPECT_EQ(t.finger_move(999, {}), -1);  // unknown fingers are ignored
}

TEST(TouchTracker, CancelEndsEveryFingerOnce) {
  render::TouchTracker t;
  t.finger_down(1, {});
  t.finger_down(2, {});
  t.next_frame();
  t.cancel_all();
  EXPECT_EQ(phases(t.next_frame()), (std::vector<TouchPhase>{TouchPhase::Canceled, TouchPhase::Canceled}));
  EXPECT_TRUE(t.next_frame().empty());
}

}  // namespace

// Play-screen controls: the cutscene switch, controls off and on during task steps, and the
// joystick and movement controller that obey them.
#include "GameplayFixture.h"
#include "platform/physics/collider.h"
#include "platform/physics/third_person_controller.h"
#include "platform/ui/joystick.h"
#include "platform/ui/ui.h"

namespace {

using platform::Vec2;
using platform::Vec3;

class ControlsTest : public GameplayTest {
 protected:
  void SetUp() override { Start(3); }
  platform::Joystick* joystick() { return gm->joystickbase->get_component<platform::Joystick>(); }
  platform::Image* image(const platform::Ref<platform::SceneObject>& o) { return o->get_component<platform::Image>(); }
  // Screen point at the joystick's centre plus an offset in reference pixels.
  Vec2 stick(Vec2 offset) {
    const auto& in = engine.input();
    platform::Rect r = platform::ui_rect(*gm->joystickbase, float(in.screen_width), float(in.screen_height));
    return Vec2{r.x + r.w / 2, r.y + r.h / 2} + offset;
  }
  void Touch(platform::TouchPhase phase, Vec2 pos) {
    engine.input().touches = {platform::Touch{0, pos, {}, phase}};
    Frames(1);
    engine.input().touches.clear();
  }
  // Distance walked in one second with the "Vertical" axis held, outside the workshop where no
  // solid is in the way.
  float WalkOneSecond() {
    Player()->set_position({0, 0, -40});
    Frames(1);
    Vec3 from = Player()->position();
    engine.input().axes["Vertical"] = 1;
    Seconds(1.0);
    engine.input().axes["Vertical"] = 0;
    return (Player()->position() - from).length();
  }
};

TEST_F(ControlsTest, CutsceneStatusHidesAndShowsThePlayControls) {
  gm->PlayerAnim->SetBool("Run", true);
  gm->UIStatus(false);
  for (auto* o : {gm->runbtn.get(), gm->pausebtn.get(), gm->time.get()}) EXPECT_FALSE(o->active_self()) << o->path();
  EXPECT_FALSE(image(gm->joystickbase)->enabled());
  EXPECT_FALSE(image(gm->joystickball)->enabled());
  EXPECT_FALSE(gm->PlayerAnim->GetBool("Run"));
  EXPECT_FLOAT_EQ(WalkOneSecond(), 0);

  gm->UIStatus(true);
  for (auto* o : {gm->runbtn.get(), gm->pausebtn.get(), gm->time.get()}) EXPECT_TRUE(o->active_self()) << o->path();
  EXPECT_TRUE(image(gm->joystickbase)->enabled());
  EXPECT_GT(WalkOneSecond(), 1.0f);
}

TEST_F(ControlsTest, WalksOrRunsAndStandsStillWhileTheControlsAreOff) {
  auto* move = Player()->get_component<platform::ThirdPersonController>();
  EXPECT_NEAR(WalkOneSecond(), move->walkSpeed, 0.1f);

  gm->runbtn->get_component<platform::PointerEvents>()->press();  // bound to RunOn
  EXPECT_TRUE(gm->PlayerAnim->GetBool("Run"));
  EXPECT_NEAR(WalkOneSecond(), move->runSpeed, 0.15f);

  gm->Controls_Off();
  EXPECT_FALSE(gm->runbtn->get_component<platform::Button>()->interactable);
  EXPECT_FALSE(image(gm->joystickbase)->raycastTarget);
  EXPECT_FALSE(gm->PlayerAnim->GetBool("Run"));
  EXPECT_FLOAT_EQ(WalkOneSecond(), 0);

  gm->Controls_On();
  EXPECT_TRUE(gm->runbtn->get_component<platform::Button>()->interactable);
  EXPECT_TRUE(image(gm->joystickball)->raycastTarget);
  EXPECT_NEAR(WalkOneSecond(), move->walkSpeed, 0.1f);  // "Run" stays as Controls_Off left it

  gm->runbtn->get_component<platform::PointerEvents>()->release();
  gm->RunOn();
  gm->runbtn->get_component<platform::Button>()->interactable = false;
  EXPECT_NEAR(WalkOneSecond(), move->walkSpeed, 0.1f);  // no running on a disabled run button
}

TEST_F(ControlsTest, JoystickReportsTheDragDirectionAndMovesThePlayer) {
  Touch(platform::TouchPhase::Began, stick({0, 0}));
  EXPECT_TRUE(joystick()->is_pressed());
  Touch(platform::TouchPhase::Moved, stick({0, 500}));  // far past the knob's range: full tilt
  EXPECT_NEAR(joystick()->direction().y, 1.0f, 1e-3f);
  EXPECT_NEAR(joystick()->direction().x, 0.0f, 1e-3f);

  Vec3 from = Player()->position();
  engine.input().touches = {platform::Touch{0, stick({-300, 0}), {}, platform::TouchPhase::Moved}};
  Seconds(0.5);
  EXPECT_LT(Player()->position().x, from.x - 0.5f);  // knob to the left: walks to -x
  EXPECT_GT(Player()->euler_angles().y, 180.0f);     // and turns that way

  Touch(platform::TouchPhase::Ended, stick({-300, 0}));
  EXPECT_FALSE(joystick()->is_pressed());
  EXPECT_EQ(joystick()->direction(), (Vec2{0, 0}));
}

TEST_F(ControlsTest, SwitchedOffJoystickIgnoresTouches) {
  gm->Controls_Off();
  Touch(platform::TouchPhase::Began, stick({0, 0}));
  Touch(platform::TouchPhase::Moved, stick({0, 60}));
  EXPECT_FALSE(joystick()->is_pressed());
  EXPECT_EQ(joystick()->direction(), (Vec2{0, 0}));
}

TEST_F(ControlsTest, RestorePlayerControlsEndsTheLongPressJob) {
  platform::SceneObject* zone = gm->TasksArray_Level4[0].get();
  Reveal(zone);
  Enter(zone);
  gm->COL = zone;
  gm->RestorePlayerControls();
  EXPECT_FALSE(Shown(gm->longInteractbtn));
  EXPECT_FALSE(gm->LongSlider->object()->active_self());
  EXPECT_TRUE(Shown(gm->runbtn));
  EXPECT_TRUE(image(gm->joystickbase)->enabled());
  EXPECT_TRUE(image(gm->joystickball)->enabled());
  EXPECT_FALSE(zone->get_component<platform::BoxCollider>()->enabled());
}

TEST_F(ControlsTest, FaceZoneYawKeepsOnlyTheHeadingAndRoll) {
  platform::SceneObject* zone = gm->TasksArray_Level4[1].get();
  zone->set_euler_angles({20, 90, 10});
  gm->FaceZoneYaw(zone);
  EXPECT_TRUE(Player()->rotation().approx(platform::Quat::euler(0, zone->euler_angles().y, zone->euler_angles().z)));
  EXPECT_NEAR(Player()->euler_angles().x, 0.0f, 1e-3f);
}

}  // namespace

// [SECTION] Walking hint -----------------------------------------------------------------------

// The first level tells a newcomer how to walk once the mechanic can walk, until they have.
TEST_F(GameplayTest, WalkingHintShowsOnTheFirstLevelUntilThePlayerWalks) {
  Start(0);
  platform::SceneObject* hint = Obj("Canvas/PlayScreen/Hints/WalkHint");
  EXPECT_FALSE(hint->active_self());  // the cutscene plays
  FinishCutscene();
  Frames(2);
  EXPECT_TRUE(hint->active_self());
  Player()->set_position({3, 0, -6});  // carried by a step, not walked
  Frames(2);
  EXPECT_TRUE(hint->active_self());
  engine.input().axes["Vertical"] = 1;
  Frames(2);
  engine.input().axes["Vertical"] = 0;
  EXPECT_FALSE(hint->active_self());
  Seconds(3);
  EXPECT_FALSE(hint->active_self());
}

TEST_F(GameplayTest, WalkingHintStaysHiddenOnLaterLevels) {
  Start(3);
  Frames(2);
  EXPECT_FALSE(Shown("Canvas/PlayScreen/Hints/WalkHint"));
}

// The screen's incidental sounds: what each watched change plays, what the first frame and
// changes the wrong way round leave quiet, and footsteps in step with the walk clip.
#include <gtest/gtest.h>

#include "platform/assets/animator.h"
#include "platform/assets/mesh_renderer.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "presentation/SoundCues.h"

namespace {

using namespace platform;

// Holds a small scene with one watched object of each kind. The members are public because the
// table's lambdas reach them through a SoundCuesTest reference, which protected access would not
// allow from a test's derived class.
class SoundCuesTest : public ::testing::Test {
 public:
  static constexpr double kFrame = 1.0 / 60;

  SoundCuesTest() {
    SceneObject* s = engine.create_object("Sounds");
    s->add_component<AudioSource>();
    cues = s->add_component<SoundCues>();
    part = engine.create_object("Part");
    dialog = engine.create_object("Dialog");
    // The dialog starts closed while the part starts active, so the first change to either one in
    // the table is the one that sounds.
    dialog->set_active(false);
    door = engine.create_object("Door");
    door->add_component<Animator>();
    cash = engine.create_object("Cash")->add_component<Text>();
    cash->set_text("$ 40");
    cues->placedParts = {part};
    cues->openers = {dialog};
    cues->openerClips = {"WinJingle"};
    cues->animatedParts = {door};
    cues->cashTexts = {cash->object()};
    // Two frames run with everything already listed, so the cues have seen the starting state
    // before a test changes it. Their events are left in the log for the first test to check.
    step();
    step();
  }
  void step() { engine.step(kFrame); }
  // The one-shots played since the last call.
  std::vector<std::string> heard() {
    // The clip names are copied out before the log is cleared, since the loop reads the events by
    // reference.
    std::vector<std::string> out;
    for (const Event& e : engine.events().of_kind("audio"))
      if (e.fields.value("action", "") == "play once") out.push_back(e.fields.value("clip", ""));
    // Clears events of every kind, not just audio, so the next call returns only what was played
    // after this one.
    engine.events().clear();
    return out;
  }

  // The pointers below refer to objects made by this engine and are filled in by the constructor.
  Engine engine;
  SoundCues* cues = nullptr;
  SceneObject *part = nullptr, *dialog = nullptr, *door = nullptr;
  Text* cash = nullptr;
};

TEST_F(SoundCuesTest, TheFirstFramesOnlyLookAround) {
  EXPECT_TRUE(heard().empty());
}

// The rows share one scene and run in order, so each starts from the state the row before left.
// The cash goes 40, 140, 40, no number, 900: only the first rise sounds, and 900 stays quiet
// because the text before it held no number to compare with.
TEST_F(SoundCuesTest, EachWatchedChangePlaysItsClipOnce) {
  struct Case {
    const char* what;
    std::function<void(SoundCuesTest&)> change;
    std::vector<std::string> clips;
  };
  const std::vector<Case> cases = {
      {"a carried part set down", [](SoundCuesTest& t) { t.part->set_active(false); }, {"PartClunk"}},
      {"a part taken up again", [](SoundCuesTest& t) { t.part->set_active(true); }, {}},
      {"a dialog opening", [](SoundCuesTest& t) { t.dialog->set_active(true); }, {"WinJingle"}},
      {"a dialog closing", [](SoundCuesTest& t) { t.dialog->set_active(false); }, {}},
      {"a door's animation",
       [](SoundCuesTest& t) { t.door->get_component<Animator>()->SetTrigger("DoorOpenNow"); },
       {"DoorClip"}},
      {"cash going up", [](SoundCuesTest& t) { t.cash->set_text("$ 140"); }, {"Cash"}},
      {"cash going down", [](SoundCuesTest& t) { t.cash->set_text("$ 40"); }, {}},
      {"cash text with no number", [](SoundCuesTest& t) { t.cash->set_text("Free cash"); }, {}},
      {"a number again after none", [](SoundCuesTest& t) { t.cash->set_text("$ 900"); }, {}},
  };
  for (const Case& c : cases) {
    c.change(*this);
    step();
    EXPECT_EQ(heard(), c.clips) << c.what;
    // A second frame with nothing changed shows that the cue fires on the change and not on the
    // state.
    step();
    EXPECT_TRUE(heard().empty()) << c.what << " played again a frame later";
  }
}

// What is watched on a listed object is found once and kept: a replaced animator, or another
// object set in the list while the game runs, is watched from then on and the old one no more.
TEST_F(SoundCuesTest, AReplacedAnimatorAndANewlyListedDoorAreWatchedFromThen) {
  engine.destroy(door->get_component<Animator>());
  // One frame passes with no animator on the door, so the cues have to cope with the gap as well
  // as with the replacement.
  step();
  Animator* fresh = door->add_component<Animator>();
  step();
  EXPECT_TRUE(heard().empty());
  fresh->SetTrigger("DoorOpenNow");
  step();
  EXPECT_EQ(heard(), std::vector<std::string>{"DoorClip"}) << "the new animator is heard";

  SceneObject* other = engine.create_object("OtherDoor");
  Animator* other_anim = other->add_component<Animator>();
  other_anim->SetTrigger("DoorOpenNow");  // its count matches the one heard last: listing it is quiet
  cues->animatedParts = {other};
  step();
  EXPECT_TRUE(heard().empty());
  // The old door's animator still exists and is triggered again, so silence here can only come
  // from its leaving the list.
  fresh->SetTrigger("DoorOpenNow");
  step();
  EXPECT_TRUE(heard().empty()) << "the door no longer listed is not heard";
  other_anim->SetTrigger("DoorOpenNow");
  step();
  EXPECT_EQ(heard(), std::vector<std::string>{"DoorClip"});

  Text* other_cash = engine.create_object("OtherCash")->add_component<Text>();
  other_cash->set_text("$ 5");
  cues->cashTexts = {other_cash->object()};
  step();
  // Drops whatever the frame that first saw the new text may have logged, so the checks below
  // start empty.
  heard();
  // A rise from 40 to 1000 would play the cash clip if this text were still listed.
  cash->set_text("$ 1000");
  step();
  EXPECT_TRUE(heard().empty()) << "the cash text no longer listed is not heard";
  other_cash->set_text("$ 6");
  step();
  EXPECT_EQ(heard(), std::vector<std::string>{"Cash"});
}

TEST(SoundCuesSteps, FootstepsFollowTheWalkClipTwiceACycle) {
  Engine engine;
  SceneObject* walker = engine.create_object("Player");
  Animator* anim = walker->add_component<Animator>();
  // The model sits on a child of the walker, while the animator is on the walker itself, the
  // object handed to the cues.
  SceneObject* body = engine.create_object("Mechanic1", walker);
  auto* model = body->add_component<SkinnedMeshRenderer>();
  model->model = "mechanic1.glb";
  std::string error;
  // Stops the test if the model cannot be loaded, as the clip name and cycle length below are read
  // from it.
  ASSERT_TRUE(model->resolve(error)) << error;
  SceneObject* s = engine.create_object("Sounds");
  s->add_component<AudioSource>();
  auto* cues = s->add_component<SoundCues>();
  cues->walker = walker;
  // This speed is what puts the model into the Walk clip, which is asserted after the loop.
  anim->SetFloat("Speed", 2.0f);
  const double seconds = 6;
  for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
    model->node_matrices(engine.time());  // what drawing the frame does
    engine.step(1.0 / 60);
  }
  ASSERT_EQ(model->current_clip(), "Walk");
  const float cycle = model->clip_time(engine.time()).duration;
  // Guards the division below against a zero or implausibly short cycle.
  ASSERT_GT(cycle, 0.2f);
  size_t steps = 0;
  for (const Event& e : engine.events().of_kind("audio"))
    if (e.fields.value("clip", "") == "Footstep") ++steps;
  // Two steps a cycle: a cycle of 1 s over 6 s would give 12. The tolerance of two steps leaves
  // room for the start and for a cycle cut off at the end.
  const double expected = seconds / cycle * 2;
  EXPECT_NEAR(static_cast<double>(steps), expected, 2.0) << "cycle " << cycle << " s";
  // Standing still, no more steps.
  anim->SetFloat("Speed", 0.0f);
  // Clears the walk's own footsteps, so the final count covers just the two seconds of standing,
  // and covers any audio event rather than footsteps alone.
  engine.events().clear();
  for (int i = 0; i < 120; ++i) {
    model->node_matrices(engine.time());
    engine.step(1.0 / 60);
  }
  EXPECT_EQ(engine.events().count("audio"), 0u);
}

}  // namespace

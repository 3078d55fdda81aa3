// The cutscene player: play by index, skip margins, the single skip listener, the view switch and
// the enable/disable events of a timeline object.
#include "platform/core/timeline.h"

#include <gtest/gtest.h>

#include "platform/assets/animator.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "presentation/TimelineController.h"
#include "presentation/TimelineEvents.h"
#include "presentation/TimelineManager.h"

namespace {

using namespace platform;

// Cutscene playback is driven here on a real Engine that the tests step by hand, so time passes
// only when a test asks for frames. The fixture wires a manager and a controller to one shared
// skip button; either can start a timeline on a director, and a start with a button set decides
// what the next click does, which makes the order of play calls matter. Timelines are bare assets
// with a name and a length. Other tests toggle scene objects and read back their active flags or
// the events they raised.
std::shared_ptr<const TimelineAsset> Asset(const std::string& name, double duration) {
  auto a = std::make_shared<TimelineAsset>();
  a->name = name;
  a->duration = duration;
  return a;
}

class TimelineTest : public ::testing::Test {
 protected:
  // At this rate 30 frames are half a second; the frame counts in the skip test rely on it.
  static constexpr double kFrame = 1.0 / 60;

  TimelineTest() {
    skip = engine.create_object("Skip")->add_component<Button>();
    SceneObject* d = engine.create_object("Director");
    director = d->add_component<PlayableDirector>();
    // Manager and director sit on the same object, so destroying the manager's object takes this
    // director with it.
    manager = d->add_component<TimelineManager>();
    manager->playableDirector = director;
    manager->SkipButton = skip;
    // The lengths differ, 4, 5 and 6 s, so the time after a skip also tells which cutscene was
    // skipped.
    for (int i = 0; i < 3; ++i) manager->Custscens.push_back(Asset("Cut" + std::to_string(i), 4.0 + i));
    controller = engine.create_object("Controller")->add_component<TimelineController>();
    // The same button as the manager's: the two compete for its one listener.
    controller->SkipButton = skip;
    engine.step(kFrame);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.step(kFrame);
  }

  // The raw pointers below come from this engine and hold only while it and their objects live.
  Engine engine;
  Button* skip = nullptr;
  PlayableDirector* director = nullptr;
  TimelineManager* manager = nullptr;
  TimelineController* controller = nullptr;
};

struct IndexCase {
  int index;
  const char* plays;
};

class PlayByIndex : public TimelineTest, public ::testing::WithParamInterface<IndexCase> {};

// An index outside the three cutscenes is clamped: 3 and 5 play Cut2, -1 plays Cut0.
TEST_P(PlayByIndex, PlaysThatTimelineOrTheNearestEnd) {
  controller->Cutscene = static_cast<Cutscene>(GetParam().index);
  controller->Play();
  ASSERT_TRUE(director->is_playing());
  EXPECT_EQ(director->playableAsset->name, GetParam().plays);
}

INSTANTIATE_TEST_SUITE_P(Indices, PlayByIndex,
                         ::testing::Values(IndexCase{0, "Cut0"}, IndexCase{2, "Cut2"}, IndexCase{3, "Cut2"},
                                           IndexCase{5, "Cut2"}, IndexCase{-1, "Cut0"}));

TEST_F(TimelineTest, ManagerSkipLeavesTheLastSecondToPlay) {
  manager->PlayFromTimelines(Cutscene::FirstCutscene);  // 4 s
  Frames(30);
  ASSERT_TRUE(skip->click());
  EXPECT_DOUBLE_EQ(director->time(), 3.0);
  // Half a second on, the director is near 3.5 s, so the second press moves it back, not forward.
  Frames(30);
  ASSERT_TRUE(skip->click());  // a second press sets the same time again
  EXPECT_DOUBLE_EQ(director->time(), 3.0);
  // From 3.0 s, 55 frames reach about 3.92 s, just short of the 4 s end; ten more pass it.
  Frames(55);
  EXPECT_TRUE(director->is_playing());
  Frames(10);
  EXPECT_FALSE(director->is_playing());
}

TEST_F(TimelineTest, ControllerSkipLeavesAFifthOfASecond) {
  controller->OverideThisTimeline = Asset("Own", 3.0);
  controller->PlayThisTimeline(director);
  EXPECT_EQ(director->playableAsset->name, "Own");
  // The director passed in is also kept in the controller's own field.
  EXPECT_EQ(controller->playableDirector.get(), director);
  ASSERT_TRUE(skip->click());
  // 3.0 less 0.2 is 2.8, which binary floating point cannot hold exactly, hence the tolerance; the
  // manager's whole seconds are compared without one.
  EXPECT_NEAR(director->time(), 2.8, 1e-9);
}

TEST_F(TimelineTest, ControllerWithoutSkipButtonLogsAndPlaysOn) {
  controller->SkipButton = nullptr;
  controller->OverideThisTimeline = Asset("Own", 3.0);
  // This must come first: it binds the manager's skip, which the controller, having no button,
  // then leaves in place.
  manager->PlayFromTimelines(0);
  controller->PlayThisTimeline(director);
  EXPECT_TRUE(engine.log().contains("NoSkipButtton"));
  EXPECT_TRUE(director->is_playing());
  EXPECT_EQ(director->playableAsset->name, "Own");
  ASSERT_TRUE(skip->click());  // still bound to the manager's skip
  // The manager's one-second margin is applied to the asset on the director at the click: 3 - 1 =
  // 2. The 4 s cutscene it started itself would have given 3.
  EXPECT_DOUBLE_EQ(director->time(), 2.0);
}

TEST_F(TimelineTest, SkipButtonAlwaysSkipsTheLastStartedCutscene) {
  SceneObject* d2 = engine.create_object("Director2");
  auto* other = d2->add_component<PlayableDirector>();
  manager->PlayFromTimelines(1);  // 5 s on the manager's director
  controller->OverideThisTimeline = Asset("Own", 3.0);
  controller->PlayThisTimeline(other);
  // Starting a cutscene replaces the listener instead of adding one; with both bound, the click
  // would also move the manager's director to 4 s.
  EXPECT_EQ(skip->onClick.listener_count(), 1u);
  ASSERT_TRUE(skip->click());
  EXPECT_NEAR(other->time(), 2.8, 1e-9);
  // No frame has run since the start, so an untouched director still stands at exactly zero.
  EXPECT_DOUBLE_EQ(director->time(), 0.0);

  manager->PlayFromTimelines(2);  // 6 s
  EXPECT_EQ(skip->onClick.listener_count(), 1u);
  ASSERT_TRUE(skip->click());
  EXPECT_DOUBLE_EQ(director->time(), 5.0);
  // The controller's director keeps its earlier skip time, as the button now serves only the
  // manager's.
  EXPECT_NEAR(other->time(), 2.8, 1e-9);
}

TEST_F(TimelineTest, ViewSwitchRestoresTheGameplayViewWhateverCameBefore) {
  SceneObject* player = engine.create_object("Player");
  // The manager is given components, but it is their whole objects that get switched, as the
  // checks below show.
  manager->Player = player->add_component<Animator>();
  SceneObject* cam = engine.create_object("CutCam");
  manager->CutsceneCamera = cam->add_component<Camera>();
  std::vector<SceneObject*> hide, show;
  for (int i = 0; i < 2; ++i) {
    hide.push_back(engine.create_object("Hide" + std::to_string(i)));
    show.push_back(engine.create_object("Show" + std::to_string(i)));
    manager->CutscenesHideObjects.push_back(hide.back());
    manager->CutscenesShowObject.push_back(show.back());
  }
  // A mixed state to start from.
  cam->set_active(true);
  hide[0]->set_active(false);
  show[1]->set_active(false);

  manager->isTimeLine(true);
  EXPECT_FALSE(player->active_self());
  EXPECT_TRUE(cam->active_self());
  for (auto* o : hide) EXPECT_FALSE(o->active_self()) << o->name();
  for (auto* o : show) EXPECT_TRUE(o->active_self()) << o->name();

  // Leaving the cutscene sets fixed states and restores nothing remembered: hide[0] was off
  // beforehand and comes on, while the camera was on and goes off.
  manager->isTimeLine(false);
  EXPECT_TRUE(player->active_self());
  EXPECT_FALSE(cam->active_self());
  for (auto* o : hide) EXPECT_TRUE(o->active_self()) << o->name();
  for (auto* o : show) EXPECT_FALSE(o->active_self()) << o->name();
}

TEST_F(TimelineTest, SetAllTimeLineAssetsSwitchesEveryCutsceneOff) {
  SceneObject* all = engine.create_object("All");
  for (int i = 0; i < 3; ++i) engine.create_object("C" + std::to_string(i), all);
  manager->AllCutscenesAssets = all;
  manager->SetAllTimeLineAssets();
  // Each child's own flag is read, so switching off just the parent would not pass.
  for (SceneObject* c : all->children()) EXPECT_FALSE(c->active_self()) << c->name();
  EXPECT_TRUE(all->active_self());
}

TEST_F(TimelineTest, FirstLiveManagerStaysRegistered) {
  EXPECT_EQ(TimelineManager::Instance(), manager);
  SceneObject* second = engine.create_object("Second");
  auto* later = second->add_component<TimelineManager>();
  EXPECT_EQ(TimelineManager::Instance(), manager);
  engine.destroy(manager->object());
  // Once this frame has run, the fixture's manager and director pointers must not be used again.
  Frames(1);
  // The second manager is still alive but is not promoted; the place stays empty until a new
  // manager is created.
  EXPECT_EQ(TimelineManager::Instance(), nullptr);
  auto* third = engine.create_object("Third")->add_component<TimelineManager>();
  EXPECT_EQ(TimelineManager::Instance(), third);
  EXPECT_NE(later, third);
}

// The player is the object tagged "Player", found whenever the manager first needs it.
TEST_F(TimelineTest, ManagerFindsThePlayerWhicheverStartRunsFirst) {
  SceneObject* player = engine.create_object("PlayerRoot");
  player->set_tag("Player");
  auto* anim = player->add_component<Animator>();
  // Its Player is left unassigned, so the Animator found after one frame can only come from the
  // tag lookup.
  auto* late = engine.create_object("LateManager")->add_component<TimelineManager>();
  Frames(1);
  EXPECT_EQ(late->Player.get(), anim);
}

// Counts the operations a timeline object's events raise.
class EventProbe : public Behaviour {
  TORVANE_TYPE(EventProbe)
 public:
  int starts = 0, ends = 0;
  void Started() { ++starts; }
  void Ended() { ++ends; }
};
// Bindings name the type and operation as text, so these strings must match the ones the event
// test pushes.
void EventProbe::reflect(TypeBuilder<EventProbe>& t) {
  t.op("Started", &EventProbe::Started).op("Ended", &EventProbe::Ended);
}
TORVANE_REGISTER(EventProbe)

TEST_F(TimelineTest, TimelineObjectRaisesItsEventsWhenSwitchedOnAndOff) {
  SceneObject* probe_obj = engine.create_object("Probe");
  auto* probe = probe_obj->add_component<EventProbe>();
  SceneObject* cut = engine.create_object("Cut");
  // Off before the component is added, so that the first set_active(true) below is a real change
  // of state.
  cut->set_active(false);
  auto* ev = cut->add_component<TimelineEvents>();
  ev->OnTimelineStart.bindings.push_back({probe_obj, "EventProbe", "Started", {}});
  ev->OnTimelineStart.is_set = true;
  ev->OnTimelineEnd.bindings.push_back({probe_obj, "EventProbe", "Ended", {}});
  ev->OnTimelineEnd.is_set = true;
  SceneObject* quiet = engine.create_object("Quiet");
  quiet->add_component<TimelineEvents>();  // no lists: switching it raises nothing

  cut->set_active(true);
  EXPECT_EQ(probe->starts, 1);
  EXPECT_EQ(probe->ends, 0);
  cut->set_active(false);
  quiet->set_active(false);
  EXPECT_EQ(probe->ends, 1);
  // Switching on again raises the start event a second time: it is not limited to the first
  // showing.
  cut->set_active(true);
  EXPECT_EQ(probe->starts, 2);
}

}  // namespace

// The zone handler: which zone offers which button, the current zone, and the car-lowering zones.
#include "GameplayFixture.h"
#include "platform/physics/collider.h"
#include "platform/ui/map_marker.h"
#include "platform/ui/ui.h"

namespace {

using platform::SceneObject;

class ZoneTest : public GameplayTest {
 protected:
  // Starts a level ready to play: a client level's cutscene is run out and its job group switched on.
  void Play(int level) {
    Start(level);
    if (level <= 2) FinishCutscene();
    Reveal(gm->LevelObjects->child(level));
  }
  SceneObject* Zone(int level, const std::string& path) {
    SceneObject* z = gm->LevelObjects->child(level)->find_child(path);
    EXPECT_NE(z, nullptr) << "level " << level << " " << path;
    if (z) Reveal(z);
    return z;
  }
  PlayerConditioner* pc() { return PlayerConditioner::instance; }
};

struct ActionCase {
  int level;
  const char* zone;  // below the level group
  bool tool;         // a tool has been taken
  bool carrying;     // a part is carried
  bool offered;      // the action button shows
};

// A plain action zone and a drop place (tagged "OldTireDropPlace") of each level.
const ActionCase kActionCases[] = {
    {0, "#3/#0", false, false, false},
    {0, "#1/#0", false, false, false},
    {0, "#3/#0", true, false, true},
    {0, "#3/#0", true, true, false},
    {0, "#1/#0", true, true, true},
    {0, "#1/#0", true, false, true},
    {2, "#3/#1", false, false, false},
    {2, "#3/#1", true, false, true},
    {2, "#3/#1", true, true, false},
    {2, "#2/#1", true, true, true},
    {2, "#2/#1", false, true, false},
    {9, "#3/#2", false, false, false},
    {9, "#3/#2", true, false, true},
    {9, "#3/#2", true, true, false},
    {9, "#2/#2", true, true, true},
    // Outside the wheel levels neither a tool nor a carried part matters.
    {4, "#1", false, false, true},
    {4, "#1", false, true, true},
    {8, "Tasks/#2", false, true, true},
};

class ActionZone : public ZoneTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(ActionZone, OffersTheActionButtonOnlyWhenTheLevelAllows) {
  const ActionCase& c = GetParam();
  Play(c.level);
  gm->ToolPicked = c.tool;
  gm->ObjectPicked = c.carrying;
  SceneObject* zone = Zone(c.level, c.zone);
  Enter(zone);
  EXPECT_EQ(Shown(gm->actionbtn), c.offered);
  EXPECT_EQ(pc()->COL.get(), c.offered ? zone : nullptr);
}

INSTANTIATE_TEST_SUITE_P(Levels, ActionZone, ::testing::ValuesIn(kActionCases));

TEST_F(ZoneTest, LeavingOneOfTwoOverlappingZonesOffersTheOneStillStoodIn) {
  Play(4);
  SceneObject* a = Zone(4, "#1");
  SceneObject* b = Zone(4, "#2");
  b->set_position(a->position());  // two overlapping zones
  Enter(a);
  EXPECT_TRUE(pc()->COL.get() == a || pc()->COL.get() == b);
  gm->ToolsPanel->set_active(true);
  gm->toolsbtn->set_active(true);

  b->set_position(a->position() + platform::Vec3{0, 0, 20});  // the player leaves b, still inside a
  Frames(2);
  EXPECT_FALSE(Shown(gm->toolsbtn));
  EXPECT_FALSE(Shown(gm->ToolsPanel));
  EXPECT_TRUE(Shown(gm->actionbtn));
  EXPECT_EQ(pc()->COL.get(), a);

  Leave();
  EXPECT_FALSE(Shown(gm->actionbtn));
  EXPECT_EQ(pc()->COL.get(), nullptr);
}

// A second box on the player's body (a model carrying its own collider) meets zones too: that
// box leaving a zone while the body's own box still stands in it is not walking out.
TEST_F(ZoneTest, ASecondBoxOfThePlayerLeavingIsNotWalkingOut) {
  Play(4);
  SceneObject* zone = Zone(4, "#1");
  SceneObject* extra = engine.create_object("ExtraBox", Player());
  auto* box = extra->add_component<platform::BoxCollider>();
  box->center = {0, 0.9f, 0};
  box->size = {0.6f, 1.8f, 0.6f};
  extra->set_local_position({0, 0, 0});
  Enter(zone);
  ASSERT_TRUE(Shown(gm->actionbtn));

  extra->set_local_position({0, 0, 20});  // only the second box walks out
  Frames(2);
  EXPECT_TRUE(Shown(gm->actionbtn));
  EXPECT_EQ(pc()->COL.get(), zone);

  Leave();
  EXPECT_FALSE(Shown(gm->actionbtn));
}

// Standing on a zone that could not answer when it was walked onto: it answers as soon as it can,
// without another step.
TEST_F(ZoneTest, AZoneStoodOnAnswersOnceTheLevelAllows) {
  Play(0);
  gm->ToolPicked = true;
  gm->ObjectPicked = true;  // a tyre in hand: only drop places answer
  SceneObject* wheel = Zone(0, "#3/#0");
  Enter(wheel);
  EXPECT_FALSE(Shown(gm->actionbtn));
  gm->ObjectPicked = false;
  Frames(1);
  EXPECT_TRUE(Shown(gm->actionbtn));
  EXPECT_EQ(pc()->COL.get(), wheel);

  // After the press the zone is done with: it is not offered again while stood on.
  gm->actionbtn->set_active(false);
  wheel->get_component<platform::BoxCollider>()->set_enabled(false);
  Frames(3);
  EXPECT_FALSE(Shown(gm->actionbtn));
}

// Zones that belong to the car of a wheel level stay on the floor when the car is raised, so the
// mechanic standing on their disc meets them; what is shown fitted on a wheel rises with the car.
struct RaisedCarCase {
  int level;
  const char* zone;    // below the level group
  const char* fitted;  // below the zone: shown on the wheel, rises with the car; or ""
};

class RaisedCarZone : public ZoneTest, public ::testing::WithParamInterface<RaisedCarCase> {};

TEST_P(RaisedCarZone, StaysOnTheFloorAndAnswers) {
  const RaisedCarCase& c = GetParam();
  Play(c.level);
  gm->ToolPicked = true;
  SceneObject* car = gm->LevelLiftingCars[static_cast<size_t>(c.level)].get();
  SceneObject* zone = Zone(c.level, c.zone);
  SceneObject* fitted = *c.fitted ? zone->find_child(c.fitted) : nullptr;
  Frames(1);
  const float fitted_rest = fitted ? fitted->position().y : 0;
  car->set_position(car->position() + platform::Vec3{0, 1.9f, 0});  // higher than the mechanic
  Frames(1);
  EXPECT_NEAR(zone->position().y, 0, 1e-4);
  if (fitted) {
    EXPECT_NEAR(fitted->position().y, fitted_rest + 1.9f, 1e-4);
  }

  Player()->set_position({zone->position().x, 0, zone->position().z});
  Frames(2);
  EXPECT_TRUE(Shown(gm->actionbtn));
  EXPECT_EQ(pc()->COL.get(), zone);
}

INSTANTIATE_TEST_SUITE_P(Levels, RaisedCarZone,
                         ::testing::Values(RaisedCarCase{0, "#0/#1/#2/#0", ""}, RaisedCarCase{0, "#0/#2/#1", "#0"},
                                           RaisedCarCase{2, "#1/#3/#0", ""}, RaisedCarCase{9, "#1/#0/#0", ""},
                                           RaisedCarCase{9, "#4/#0", "#0"}));

TEST_F(ZoneTest, ToolsZoneOffersTheToolsButtonUntilAToolIsTaken) {
  Play(6);
  Enter(gm->TableToolsCube);
  EXPECT_TRUE(Shown(gm->toolsbtn));
  EXPECT_EQ(pc()->COL.get(), gm->TableToolsCube.get());
  Leave();
  EXPECT_FALSE(Shown(gm->toolsbtn));

  gm->ToolPicked = true;
  Enter(gm->TableToolsCube);
  EXPECT_FALSE(Shown(gm->toolsbtn));
  EXPECT_EQ(pc()->COL.get(), nullptr);
}

TEST_F(ZoneTest, LevelThreeLowersTheCarOnceWhenThePlayerComesBackToTheTable) {
  Play(3);
  Enter(gm->TableToolsCube);
  EXPECT_FALSE(gm->LiftCarDown);  // before the lift step nothing is lowered
  Leave();

  gm->LevelTaskDone = 1;
  gm->ToolPicked = true;
  Enter(gm->TableToolsCube);
  EXPECT_TRUE(gm->LiftCarDown);
  EXPECT_TRUE(gm->CarOriginalPos);
  Seconds(2.3);
  EXPECT_FALSE(gm->LiftCarDown);

  Leave();
  Enter(gm->TableToolsCube);
  EXPECT_FALSE(gm->LiftCarDown);
  Seconds(4);
  EXPECT_FALSE(Shown(gm->GameWinDialog));  // the car coming down never wins level 3
}

TEST_F(ZoneTest, BrakeWeldDoneLowersTheCarAndWinsLevelSeven) {
  Play(7);
  SceneObject* zone = gm->TasksArray_Level8.back().get();
  ASSERT_EQ(zone->name(), "BrakeWeldDone");
  Reveal(zone);
  Enter(zone);
  EXPECT_TRUE(gm->LiftCarDown);
  EXPECT_TRUE(gm->CarOriginalPos);
  EXPECT_FALSE(zone->get_component<platform::BoxCollider>()->enabled());
  EXPECT_FALSE(zone->get_component<platform::MapMarker>()->enabled());
  EXPECT_FALSE(zone->child(0)->active_self());
  EXPECT_EQ(pc()->COL.get(), nullptr);
  Seconds(2.2);
  EXPECT_TRUE(gm->LiftCarDown);
  Seconds(0.1);
  EXPECT_FALSE(gm->LiftCarDown);
  Seconds(2.9);
  EXPECT_FALSE(Shown(gm->GameWinDialog));
  Seconds(0.2);
  EXPECT_TRUE(Shown(gm->GameWinDialog));
  EXPECT_TRUE(engine.store().has_key("Level8"));
}

TEST_F(ZoneTest, BrakeWeldDoneInLevelThreeOnlyLowersTheCar) {
  Play(3);
  SceneObject* zone = engine.instantiate("Zone", gm->LevelObjects->child(3));
  ASSERT_NE(zone, nullptr);
  zone->set_name("BrakeWeldDone");
  zone->set_position({0, 0, -6});
  Frames(1);
  Enter(zone);
  EXPECT_TRUE(gm->LiftCarDown);
  Seconds(6);
  EXPECT_FALSE(gm->LiftCarDown);
  EXPECT_FALSE(Shown(gm->GameWinDialog));
}

TEST_F(ZoneTest, LongPressZoneSwapsTheControlsAndPlacesThePlayer) {
  Play(3);
  SceneObject* zone = gm->TasksArray_Level4[0].get();
  Reveal(zone);
  Player()->set_position(zone->position() + platform::Vec3{0, 0.25, 0});
  Frames(2);
  EXPECT_EQ(pc()->COL.get(), zone);
  EXPECT_FALSE(zone->get_component<platform::MapMarker>()->enabled());
  EXPECT_FALSE(zone->child(0)->active_self());
  EXPECT_TRUE(Shown(gm->longInteractbtn));
  EXPECT_TRUE(gm->LongSlider->object()->active_self());
  EXPECT_FALSE(Shown(gm->runbtn));
  EXPECT_FALSE(gm->joystickbase->get_component<platform::Image>()->enabled());
  EXPECT_FALSE(gm->joystickball->get_component<platform::Image>()->enabled());
  // Aligned: the zone's x and z and rotation, the player's own height.
  EXPECT_FLOAT_EQ(Player()->position().x, zone->position().x);
  EXPECT_FLOAT_EQ(Player()->position().z, zone->position().z);
  EXPECT_FLOAT_EQ(Player()->position().y, zone->position().y + 0.25f);
  EXPECT_TRUE(Player()->rotation().approx(zone->rotation()));

  Leave();  // the long-press controls stay until the job is done
  EXPECT_TRUE(Shown(gm->longInteractbtn));
  EXPECT_EQ(pc()->COL.get(), zone);
}

TEST_F(ZoneTest, ClientZoneOffersTheTalkButton) {
  Play(1);
  SceneObject* zone = gm->AfterSceneObjects[1]->find_child("ClientCube");
  ASSERT_TRUE(zone && zone->active_in_hierarchy());
  Enter(zone);
  EXPECT_TRUE(Shown(gm->clientInteraction_btn));
  EXPECT_EQ(pc()->COL.get(), zone);
  Leave();
  EXPECT_FALSE(Shown(gm->clientInteraction_btn));
}

// A zone switched off while the player stands in it (a tool taken, a task step done) ends like
// walking out: its button hides and the current zone is forgotten, so no stale button is left.
struct SwitchOffCase {
  const char* name;
  int level;
  bool tools;  // the table's tools zone, else a plain action zone of the level
  void (*off)(SceneObject* zone);
};

class ZoneSwitchedOff : public ZoneTest, public ::testing::WithParamInterface<SwitchOffCase> {};

TEST_P(ZoneSwitchedOff, HidesItsButtonAndForgetsTheZone) {
  const SwitchOffCase& c = GetParam();
  Play(c.level);
  SceneObject* zone = c.tools ? gm->TableToolsCube.get() : Zone(c.level, "#1");
  if (!c.tools) Reveal(zone);
  Enter(zone);
  const platform::Ref<SceneObject>& button = c.tools ? gm->toolsbtn : gm->actionbtn;
  ASSERT_TRUE(Shown(button));
  ASSERT_EQ(pc()->COL.get(), zone);
  c.off(zone);
  Frames(2);
  EXPECT_FALSE(Shown(button));
  EXPECT_EQ(pc()->COL.get(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, ZoneSwitchedOff,
    ::testing::Values(
        SwitchOffCase{"ToolsZoneDeactivated", 6, true, [](SceneObject* z) { z->set_active(false); }},
        SwitchOffCase{"ActionZoneColliderDisabled", 4, false,
                      [](SceneObject* z) { z->get_component<platform::BoxCollider>()->set_enabled(false); }},
        SwitchOffCase{"ActionZoneParentDeactivated", 4, false, [](SceneObject* z) { z->parent()->set_active(false); }}),
    [](const ::testing::TestParamInfo<SwitchOffCase>& i) { return std::string(i.param.name); });

}  // namespace

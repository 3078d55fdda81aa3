// The client dialogue that opens levels 0 to 2: opening cutscene, client zone, dialogue cutscene,
// black screen and the start of the job.
#include "GameplayFixture.h"
#include "platform/physics/collider.h"
#include "platform/ui/map_marker.h"
#include "platform/ui/ui.h"
#include "presentation/TimelineController.h"

namespace {

using platform::SceneObject;

// Plays a client level from its opening cutscene to the first countdown tick, for each row of
// level, character and dialogue timeline. The order is fixed: the cutscene must end before the
// client zone can be entered, the zone brings up the button, the button starts the dialogue, and
// the end of the dialogue sets up the job behind a black screen. Two further tests cover the
// client button on a level without a dialogue of its own and the opening cutscene when nobody
// skips it.
struct DialogueCase {
  int level;
  int character;
  const char* dialogue;  // timeline played at the client
};

class ClientDialogue : public GameplayTest, public ::testing::WithParamInterface<DialogueCase> {};

TEST_P(ClientDialogue, RunsFromTheOpeningCutsceneToTheCountdown) {
  const DialogueCase& c = GetParam();
  Start(c.level, c.character);
  TimelineManager* tm = TimelineManager::Instance();
  ASSERT_NE(tm, nullptr);
  // AfterSceneObjects has entries for levels 0 to 2 only, which is why the rows stay within that
  // range.
  SceneObject* after = gm->AfterSceneObjects[c.level].get();
  EXPECT_FALSE(Shown(gm->runbtn));  // controls hidden while the cutscene plays
  EXPECT_FALSE(Player()->active_self());

  FinishCutscene();
  EXPECT_TRUE(Player()->active_self());
  EXPECT_TRUE(Shown(gm->runbtn));
  EXPECT_TRUE(after->active_self());

  SceneObject* client = after->find_child("ClientCube");
  Enter(client);
  ASSERT_TRUE(Shown(gm->clientInteraction_btn));
  ASSERT_TRUE(gm->clientInteraction_btn->get_component<platform::Button>()->click());
  EXPECT_FALSE(Shown(gm->clientInteraction_btn));
  // Collider, marker and child all go off, so the client cannot be addressed a second time.
  EXPECT_FALSE(client->get_component<platform::BoxCollider>()->enabled());
  EXPECT_FALSE(client->get_component<platform::MapMarker>()->enabled());
  EXPECT_FALSE(client->child(0)->active_self());
  EXPECT_TRUE(Shown(gm->actors[c.character]));
  EXPECT_FALSE(Shown(gm->actors[1 - c.character]));
  EXPECT_EQ(tm->playableDirector->playableAsset->name, c.dialogue);
  // The player is hidden only once a frame has run after the click.
  Frames(1);
  EXPECT_FALSE(Player()->active_self());

  // Uses the timeline's own length, so the test still holds if the dialogue is made longer or
  // shorter.
  Seconds(tm->playableDirector->duration());
  // The dialogue has ended: black screen while the job is set up.
  EXPECT_TRUE(Shown(gm->blackscreenPanel));
  EXPECT_FALSE(after->active_self());
  EXPECT_TRUE(gm->LevelObjects->child(c.level)->active_self());
  EXPECT_TRUE(Shown(gm->TableToolsCube));
  // The move to the work position happens while the black screen is up.
  EXPECT_EQ(Player()->position(), gm->NewPosCube->position());
  EXPECT_EQ(Objective(), gm->ObjectivesArray[c.level]);
  // Still the full slot: the countdown has not begun.
  EXPECT_EQ(gm->TotalTime, gm->LevelTimeSlot[c.level]);
  EXPECT_FALSE(Shown(gm->GateColliders));

  // The black screen lasts about 2 s. The countdown then starts and its first tick comes at once,
  // so exactly one second is gone.
  Seconds(2.05);
  EXPECT_FALSE(Shown(gm->blackscreenPanel));
  EXPECT_EQ(gm->TotalTime, gm->LevelTimeSlot[c.level] - 1);
  EXPECT_TRUE(Shown(gm->GateColliders));
  EXPECT_TRUE(Player()->active_self());
}

INSTANTIATE_TEST_SUITE_P(ClientLevels, ClientDialogue,
                         ::testing::Values(DialogueCase{0, 0, "Dialouge"}, DialogueCase{1, 1, "Dialouge2"},
                                           DialogueCase{2, 0, "Dialouge3"}));

TEST_F(GameplayTest, ClientButtonOutsideTheClientLevelsPlaysTheCutsceneAlreadySet) {
  Start(5);
  auto* tc = gm->TimelineCntroller->get_component<TimelineController>();
  // Set by hand to a value level 5 would not choose, so that an overwrite by ClientInteraction
  // would show.
  tc->Cutscene = Cutscene::Dialouge2;
  gm->ClientInteraction();
  TimelineManager* tm = TimelineManager::Instance();
  EXPECT_EQ(tm->playableDirector->playableAsset->name, "Dialouge2");
  EXPECT_EQ(tc->Cutscene, Cutscene::Dialouge2);
}

TEST_F(GameplayTest, OpeningCutsceneShowsTheLevelsPropsAtItsEnd) {
  Start(2);
  EXPECT_FALSE(Shown(gm->AfterSceneObjects[2]));
  // Runs the cutscene at its full length, without SkipCutscene, plus six frames of margin.
  Seconds(TimelineManager::Instance()->playableDirector->duration() + 0.1);
  EXPECT_TRUE(Shown(gm->AfterSceneObjects[2]));
  EXPECT_FALSE(Shown(gm->AfterSceneObjects[0]));
}

}  // namespace

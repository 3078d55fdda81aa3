// The level start and the per-level set-up of the ten levels, and the gameplay scene's bindings.
#include "GameplayFixture.h"
#include "platform/assets/animator.h"
#include "platform/assets/audio_source.h"
#include "platform/assets/mesh_primitive.h"
#include "platform/core/timeline.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/map_marker.h"
#include "platform/ui/ui.h"
#include "presentation/TimelineController.h"
#include "presentation/TimelineManager.h"

namespace {

using platform::SceneObject;

// Checks the gameplay scene in two ways: the state a level start leaves behind, and the scene data
// that the levels rely on. The first part runs every level with both characters against a table of
// expected bystanders, lifts and cutscenes, using Start so that one frame has run. The second part
// mostly uses Load alone and looks at the scene before the level start has changed anything:
// references, list sizes, child order and drawable parts. A failure there points at the scene
// file, while one in the first part may come from the code or the data.
struct LevelCase {
  int level;
  bool client;           // opens with a cutscene and the client dialogue
  int bystander_group;   // child of OtherDummy_Players
  const char* lift;      // the car lift switched on, or nullptr
  const char* cutscene;  // opening timeline of a client level
};

// The lift names do not follow the level index: level 2 uses CarLift_Level3 and shares it with
// level 9, while levels 3 and 7 share CarLift_Level4.
const LevelCase kLevels[] = {
    {0, true, 0, nullptr, "FirstCutscene"},
    {1, true, 2, nullptr, "SecondCutscene"},
    {2, true, 1, "CarLift_Level3", "ThirdCutscene"},
    {3, false, 0, "CarLift_Level4", nullptr},
    {4, false, 2, nullptr, nullptr},
    {5, false, 1, nullptr, nullptr},
    {6, false, 0, nullptr, nullptr},
    {7, false, 2, "CarLift_Level4", nullptr},
    {8, false, 1, nullptr, nullptr},
    {9, false, 0, "CarLift_Level3", nullptr},
};

// The tuple holds the table row and the character, which gives 20 runs for ten levels and two
// characters.
class LevelStart : public GameplayTest, public ::testing::WithParamInterface<std::tuple<LevelCase, int>> {};

TEST_P(LevelStart, SetsUpCharacterBystanderLiftAndCountdown) {
  const auto& [c, character] = GetParam();
  Start(c.level, character);
  // There are two mechanics, 0 and 1, so this is the one not played.
  const int other = 1 - character;

  EXPECT_EQ(gm->CurrentLevel, c.level);
  EXPECT_TRUE(Shown(gm->Characters[character]));
  EXPECT_FALSE(Shown(gm->Characters[other]));
  // Despite its name, player_no holds the index of the mechanic who stands by.
  EXPECT_EQ(gm->player_no, other);
  EXPECT_EQ(gm->PlayerAnim->avatar, gm->CharactersAvatars[character]);
  SceneObject* spawn = gm->spawnPos->child(c.level);
  EXPECT_EQ(Player()->position(), spawn->position());

  // Only the mechanic not played stands by, in the level's group.
  for (size_t g = 0; g < gm->OtherDummy_Players->child_count(); ++g)
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(gm->OtherDummy_Players->child(g)->child(i)->active_self(),
                static_cast<int>(g) == c.bystander_group && i == other)
          << "group " << g << " model " << i;

  // Both lifts are checked on every level, so one left on by mistake also fails. The null test
  // comes first because a std::string must not be built from nullptr.
  for (const char* lift : {"CarLift_Level3", "CarLift_Level4"})
    EXPECT_EQ(Shown(std::string("Workshop/") + lift), c.lift && std::string(c.lift) == lift) << lift;

  SceneObject* group = gm->LevelObjects->child(c.level);
  const int slot = gm->LevelTimeSlot[c.level];
  if (c.client) {
    EXPECT_EQ(Objective(), "Go talk to your client");
    // On a client level the job group, tools table and gate colliders stay off until the dialogue
    // has ended.
    EXPECT_FALSE(group->active_self());
    EXPECT_FALSE(Shown(gm->TableToolsCube));
    EXPECT_FALSE(Shown(gm->GateColliders));
    // The clock holds the full slot, because the countdown waits for the dialogue.
    EXPECT_EQ(gm->TotalTime, slot);
    auto* tm = TimelineManager::Instance();
    ASSERT_NE(tm, nullptr);
    EXPECT_TRUE(tm->playableDirector->is_playing());
    EXPECT_EQ(tm->playableDirector->playableAsset->name, c.cutscene);
  } else {
    EXPECT_EQ(Objective(), gm->ObjectivesArray[c.level]);
    EXPECT_TRUE(group->active_self());
    EXPECT_TRUE(Shown(gm->Obj));
    EXPECT_TRUE(Shown(gm->TableToolsCube));
    EXPECT_TRUE(Shown(gm->GateColliders));
    EXPECT_TRUE(Shown(gm->EnteranceGateCollider));
    // The countdown starts on the first frame and its first tick comes at once: a slot of 240
    // already stands at 239 here.
    EXPECT_EQ(gm->TotalTime, slot - 1);
  }
  // No group at all may be on for a client level, and only the level's own group for the others.
  for (size_t n = 0; n < gm->LevelObjects->child_count(); ++n)
    EXPECT_EQ(gm->LevelObjects->child(n)->active_self(), !c.client && static_cast<int>(n) == c.level) << "group " << n;
}

INSTANTIATE_TEST_SUITE_P(TenLevels, LevelStart,
                         ::testing::Combine(::testing::ValuesIn(kLevels), ::testing::Values(0, 1)));

// Reads the slots as the scene stores them; no frame is run, so no tick can have touched anything.
TEST_F(GameplayTest, EverySlotIsTwoToFiveMinutes) {
  Load(0);
  ASSERT_EQ(gm->LevelTimeSlot.size(), 10u);
  for (int slot : gm->LevelTimeSlot) {
    EXPECT_GE(slot, 120);
    EXPECT_LE(slot, 300);
  }
}

TEST_F(GameplayTest, ClientLevelCannotBeLostBeforeTheDialogue) {
  Start(0);
  // Five seconds more than the slot would lose the level if the countdown were running during the
  // cutscene.
  Seconds(gm->LevelTimeSlot[0] + 5.0);
  EXPECT_EQ(gm->TotalTime, gm->LevelTimeSlot[0]);
  EXPECT_FALSE(Shown(gm->GameLoseDialog));
}

TEST_F(GameplayTest, LevelFiveDisablesTheToolsTable) {
  Start(5);
  // The table itself remains in view; only its collider, map marker and first child are off.
  EXPECT_TRUE(Shown(gm->TableToolsCube));
  EXPECT_FALSE(gm->TableToolsCube->get_component<platform::BoxCollider>()->enabled());
  EXPECT_FALSE(gm->TableToolsCube->get_component<platform::MapMarker>()->enabled());
  EXPECT_FALSE(gm->TableToolsCube->child(0)->active_self());
  // Entering puts the player right at the table, which shows that the disabled collider really
  // keeps the tools button away.
  Enter(gm->TableToolsCube);
  EXPECT_FALSE(Shown(gm->toolsbtn));
}

// [SECTION] The scene as authored ----------------------------------------------------------------

// Every reference field of a behaviour names a live object; arrays have no empty entries.
void ExpectBound(const platform::Component& c, std::initializer_list<const char*> unset_by_design) {
  // Works from the reflected field list, so a reference field added to a behaviour later is
  // checked without a change here.
  for (const platform::FieldInfo* f : c.type().all_fields()) {
    // Fields that do not refer to objects, such as numbers and texts, have no object_at and are
    // passed over.
    if (!f->object_at) continue;
    bool skip = false;
    for (const char* u : unset_by_design) skip = skip || f->name == u;
    if (skip) continue;
    // The field's JSON form is used only to tell a list from a single reference and to get the
    // list's length.
    nlohmann::json value = f->get(&c);
    if (value.is_array()) {
      // An empty list needs its own check, since the loop below would pass without looking at
      // anything.
      EXPECT_FALSE(value.empty()) << c.type().name << "." << f->name << " is an empty list";
      for (size_t i = 0; i < value.size(); ++i)
        EXPECT_NE(f->object_at(&c, static_cast<int>(i)), nullptr) << c.type().name << "." << f->name << "[" << i << "]";
    } else {
      EXPECT_NE(f->object_at(&c, 0), nullptr) << c.type().name << "." << f->name << " is not set";
    }
  }
}

TEST_F(GameplayTest, SceneBindsEveryObjectTheLevelsNeed) {
  // Load without a frame, so a reference that is filled in at run time cannot hide one missing
  // from the scene.
  Load(0);
  ExpectBound(*gm, {"COL"});  // the current zone is set at run time
  auto* tm = engine.find_object_of_type<TimelineManager>(true);
  ASSERT_NE(tm, nullptr);
  // ExpectBound compares names exactly, so renaming an exempted field means changing it here too.
  ExpectBound(*tm, {"Player"});  // taken from the player at start
  EXPECT_EQ(tm->Custscens.size(), 6u);
  for (const auto& asset : tm->Custscens) EXPECT_NE(asset, nullptr);
  auto* tc = gm->TimelineCntroller->get_component<TimelineController>();
  ASSERT_NE(tc, nullptr);
  EXPECT_TRUE(tc->SkipButton);

  struct Size {
    const char* field;
    size_t n;
  };
  // Holds pointers to the manager's own lists, with the name kept beside each size so that a
  // failure says which list is wrong. Level2Cars is tied to the paint zones and not to a fixed
  // number: one state before any painting and one more for each zone.
  const std::vector<std::pair<const std::vector<platform::Ref<SceneObject>>*, Size>> sizes = {
      {&gm->Characters, {"Characters", 2}},
      {&gm->LevelLiftingCars, {"LevelLiftingCars", 10}},
      {&gm->TasksArray_Level5, {"TasksArray_Level5", 4}},
      {&gm->TasksArray_Level6, {"TasksArray_Level6", 6}},
      {&gm->TasksArray_Level9, {"TasksArray_Level9", 7}},
      {&gm->Level2Cars, {"Level2Cars", gm->TasksArray_Level2.size() + 1}},
      {&gm->RustyCars, {"RustyCars", 4}},
      {&gm->Batteries, {"Batteries", 4}},
      {&gm->Character_Pickables_Tools1, {"Character_Pickables_Tools1", 4}},
      {&gm->Character_Pickables_Tools2, {"Character_Pickables_Tools2", 4}},
      {&gm->Character_Pickable_Objects1, {"Character_Pickable_Objects1", 10}},
      {&gm->Character_Pickable_Objects2, {"Character_Pickable_Objects2", 10}},
      {&gm->CharactersCamWork, {"CharactersCamWork", 2}},
      {&gm->actors, {"actors", 2}},
      {&gm->AfterSceneObjects, {"AfterSceneObjects", 3}},
  };
  // The code reaches these lists by fixed index, so a list that is too short would be read past
  // its end.
  for (const auto& [list, want] : sizes) EXPECT_EQ(list->size(), want.n) << want.field;
  EXPECT_EQ(gm->ObjectivesArray.size(), 10u);
  EXPECT_EQ(gm->CharactersAvatars.size(), 2u);
  EXPECT_EQ(gm->spawnPos->child_count(), 10u);
  EXPECT_EQ(gm->LevelObjects->child_count(), 10u);
  for (const auto& o : {gm->CarDoor, gm->Bonet1, gm->Bonet2})
    EXPECT_NE(o->get_component<platform::Animator>(), nullptr) << o->path();
  EXPECT_EQ(gm->Player->tag(), "Player");
  EXPECT_NE(gm->Player->get_component<platform::Rigidbody>(), nullptr);
  EXPECT_NE(gm->Player->get_component<platform::BoxCollider>(), nullptr);
  // The animator must sit on the player object itself, not on one of its character models.
  EXPECT_EQ(gm->PlayerAnim->object(), gm->Player.get());
}

void ExpectDrawable(const SceneObject& o) {
  // Sounds on their own (the level's music and cues) are heard, not seen.
  const bool only_sound = o.get_component<platform::AudioSource>() && o.children().empty() &&
                          (o.name() == "Music" || o.name() == "Sounds");
  // Interface objects count through their rectangle, and a sound is excused only if it has no
  // children and carries one of the two names above.
  EXPECT_TRUE(o.get_component<platform::MeshPrimitive>() || o.get_component<platform::RectTransform>() || only_sound)
      << o.path() << " has nothing to draw";
  // Goes down the whole tree, inactive objects included, because children are visited whatever
  // their state.
  for (const SceneObject* c : o.children()) ExpectDrawable(*c);
}

TEST_F(GameplayTest, EveryObjectHasAMeshOrARectangle) {
  Load(0);
  // Each root starts its own walk, so together they cover the whole scene.
  for (const SceneObject* r : engine.active_scene().roots) ExpectDrawable(*r);
}

// The child layout of the level groups that the task steps address by index.
struct LayoutCase {
  // Empty strings rather than nullptr mean "any", since the test looks at the first character of
  // the name and the tag.
  int level;
  const char* path;  // below the level group
  const char* name;  // expected object name, or "" for any
  const char* tag;   // expected tag, or "" for any
};

// "#n" picks the child at index n, counted from zero, so "#1/#2" is the third child of the group's
// second child. Inserting or reordering children in the scene shifts these paths and makes the
// task steps act on the wrong object.
const LayoutCase kLayout[] = {
    {0, "#0/#1/#0/#0", "InteractCube", ""},
    {0, "#0/#1/#3/#0", "InteractCube", ""},
    {0, "#0/#2/#0", "InteractCube", "OldTireDropPlace"},
    {0, "#0/#2/#3/#0", "", ""},
    {0, "#1/#2", "InteractCube", "OldTireDropPlace"},
    {0, "#2/#1/#0", "InteractCube", ""},
    {2, "#1/#3/#0", "InteractCube", ""},
    {2, "#1/#2/#1", "OldRim", ""},
    {2, "#2/#0", "InteractCube", "OldTireDropPlace"},
    {2, "#4/#3", "InteractCube", "OldTireDropPlace"},
    {2, "#5/#0/#0", "InteractCube", ""},
    {2, "#5/#0/#1", "Rim", ""},
    {2, "#8", "InteractCube", ""},
    {2, "#8/#1", "NewExhaust", ""},
    {2, "#9", "InteractCube", "OldTireDropPlace"},
    {2, "#10", "InteractCube", ""},
    {2, "#11/#1", "NewSeat", ""},
    {2, "#12", "InteractCube", "OldTireDropPlace"},
    {4, "#5", "EngineSmoke", ""},
    {9, "#0", "InteractCube", ""},
    {9, "#1/#0/#0", "InteractCube", ""},
    {9, "#2/#3", "InteractCube", "OldTireDropPlace"},
    {9, "#4/#0", "InteractCube", "OldTireDropPlace"},
    {9, "#5/#2/#0", "InteractCube", ""},
};

TEST_F(GameplayTest, LevelGroupsKeepTheChildLayoutTheTasksAddress) {
  Load(0);
  for (const auto& c : kLayout) {
    SceneObject* o = gm->LevelObjects->child(c.level)->find_child(c.path);
    // Stops the test here, because the checks below use the object.
    ASSERT_NE(o, nullptr) << "level " << c.level << " " << c.path;
    if (*c.name) {
      EXPECT_EQ(o->name(), c.name) << "level " << c.level << " " << c.path;
    }
    // Name and tag are checked apart, as many zones share the name InteractCube and the tag is
    // what sets the drop places apart.
    if (*c.tag) {
      EXPECT_EQ(o->tag(), c.tag) << "level " << c.level << " " << c.path;
    }
  }
  // Levels 0 and 9 draw the old tyre with the wheel's own mesh; the new parts lying ready carry a collider.
  for (int level : {0, 9}) {
    SceneObject* g = gm->LevelObjects->child(level);
    // The two levels keep the same parts under different paths, so each has its own pair.
    SceneObject* wheel = level == 0 ? g->find_child("#0/#1/#2") : g->find_child("#1/#2");
    EXPECT_NE(wheel->get_component<platform::MeshPrimitive>(), nullptr);
    SceneObject* ready = level == 0 ? g->find_child("#2/#1") : g->find_child("#5/#1");
    EXPECT_NE(ready->get_component<platform::BoxCollider>(), nullptr);
  }
}

}  // namespace

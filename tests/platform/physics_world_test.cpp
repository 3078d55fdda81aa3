// Physics world: contacts of zones switched off under the player, contact order, the solid sweeps
// and the cached world poses the proxies read.
#include "platform/physics/physics_world.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

using namespace platform;

namespace {

constexpr double kStep = 0.02;

// Records the trigger hooks its object gets, as "enter:Zone" / "exit:Zone".
class ContactLog : public Behaviour {
  TORVANE_TYPE(ContactLog)
 public:
  std::vector<std::string> lines;
  void on_trigger_enter(BoxCollider& c) override { lines.push_back("enter:" + c.object()->name()); }
  void on_trigger_exit(BoxCollider& c) override { lines.push_back("exit:" + c.object()->name()); }
};
void ContactLog::reflect(TypeBuilder<ContactLog>&) {}
TORVANE_REGISTER(ContactLog)

struct World {
  Engine e;
  SceneObject* player;
  ContactLog* log;
  World() {
    player = e.create_object("Player");
    player->add_component<Rigidbody>();
    auto* c = player->add_component<BoxCollider>();
    c->center = {0, 0.9f, 0};
    c->size = {0.6f, 1.8f, 0.6f};
    log = player->add_component<ContactLog>();
  }
  SceneObject* zone(const std::string& name, Vec3 at, SceneObject* parent = nullptr) {
    SceneObject* z = e.create_object(name, parent);
    z->set_position(at);
    auto* c = z->add_component<BoxCollider>();
    c->isTrigger = true;
    c->center = {0, 1, 0};
    c->size = {1.2f, 2, 1.2f};
    return z;
  }
  SceneObject* solid(const std::string& name, Vec3 at, Vec3 size, SceneObject* parent = nullptr) {
    SceneObject* s = e.create_object(name, parent);
    s->set_position(at);
    s->add_component<BoxCollider>()->size = size;
    return s;
  }
  std::vector<std::string> step() {
    log->lines.clear();
    e.step(kStep);
    return log->lines;
  }
};

using Lines = std::vector<std::string>;

// [SECTION] Zones switched off under the player -------------------------------------------------

struct SwitchOff {
  const char* name;
  std::function<void(SceneObject* zone, bool on)> set;
};

class ZoneSwitchedOff : public ::testing::TestWithParam<SwitchOff> {};

TEST_P(ZoneSwitchedOff, EndsWithAnExitAndReturnsWithAFreshEnter) {
  World w;
  SceneObject* bay = w.e.create_object("Bay");
  SceneObject* zone = w.zone("Zone", {0, 0, 0}, bay);
  EXPECT_EQ(w.step(), Lines{"enter:Zone"});
  GetParam().set(zone, false);
  EXPECT_EQ(w.step(), Lines{"exit:Zone"}) << "switched off under the player: as if it walked out";
  EXPECT_EQ(w.step(), Lines{}) << "one exit, not one per step";
  GetParam().set(zone, true);
  EXPECT_EQ(w.step(), Lines{"enter:Zone"});
  EXPECT_EQ(w.step(), Lines{});
}

INSTANTIATE_TEST_SUITE_P(
    PhysicsWorld, ZoneSwitchedOff,
    ::testing::Values(SwitchOff{"ColliderDisabled",
                                [](SceneObject* z, bool on) { z->get_component<BoxCollider>()->set_enabled(on); }},
                      SwitchOff{"ObjectDeactivated", [](SceneObject* z, bool on) { z->set_active(on); }},
                      SwitchOff{"ParentDeactivated", [](SceneObject* z, bool on) { z->parent()->set_active(on); }}),
    [](const ::testing::TestParamInfo<SwitchOff>& i) { return std::string(i.param.name); });

TEST(PhysicsWorld, DestroyedZoneEndsItsContactWithoutAnExit) {
  World w;
  SceneObject* zone = w.zone("Zone", {0, 0, 0});
  w.step();
  w.e.destroy(zone);  // at the end of the next frame
  EXPECT_EQ(w.step(), Lines{});
  EXPECT_EQ(w.step(), Lines{}) << "its hook would be handed a collider that is gone";
  EXPECT_EQ(w.e.physics().contact_count(), 0u);
}

TEST(PhysicsWorld, DestroyedCollidersLeaveTheWorldActiveOrNot) {
  World w;
  SceneObject* bay = w.e.create_object("Bay");
  for (int i = 0; i < 20; ++i) w.zone("Z" + std::to_string(i), {static_cast<float>(i) * 3, 0, 5}, bay);
  bay->set_active(false);  // as most of a level's zones wait
  w.step();
  w.e.destroy(bay);
  w.step();
  w.step();
  EXPECT_EQ(w.e.physics().collider_count(), 1u) << "only the player's";
}

TEST(PhysicsWorld, ExitsComeBeforeEntersInOneStep) {
  World w;
  SceneObject* a = w.zone("A", {0, 0, 0});
  w.zone("B", {5, 0, 0});
  SceneObject* c = w.zone("C", {5, 0, 0.3f});  // overlaps B
  w.step();
  w.player->set_position({5, 0, 0.2f});  // out of A, into B and C at once
  EXPECT_EQ(w.step(), (Lines{"exit:A", "enter:B", "enter:C"}));
  // A zone switched off and one walked into, in the same step.
  c->set_active(false);
  a->set_position({5, 0, 0});
  EXPECT_EQ(w.step(), (Lines{"exit:C", "enter:A"}));
}

TEST(PhysicsWorld, OnlyWhatTouchesABodyMeetsATrigger) {
  World w;
  w.zone("Zone", {0, 0, 0});
  SceneObject* held = w.e.create_object("Held", w.player);  // part of the player's body
  held->add_component<BoxCollider>()->isTrigger = true;
  w.zone("FarZone", {10, 0, 0});
  auto* crate_log = w.solid("Crate", {10, 0.5f, 0}, {1, 1, 1})->add_component<ContactLog>();
  // One enter per pair with the zone (the player's box, the trigger it holds); the held trigger
  // never touches the player's own box.
  EXPECT_EQ(w.step(), (Lines{"enter:Zone", "enter:Zone"}));
  EXPECT_TRUE(crate_log->lines.empty()) << "neither side of crate and zone is a body";
}

TEST(PhysicsWorld, ManyZonesOnlyTheOnesWalkedThroughFire) {
  World w;
  for (int i = 0; i < 2000; ++i)
    w.zone("Z" + std::to_string(i), {static_cast<float>(i % 50) * 3, 0, static_cast<float>(i / 50) * 3 + 10});
  w.step();
  int enters = 0;
  for (int k = 0; k <= 150; ++k) {
    w.player->set_position({static_cast<float>(k) * 0.2f, 0, 10});  // along the first row
    for (auto& l : w.step()) enters += l.rfind("enter:", 0) == 0;
  }
  EXPECT_EQ(enters, 11) << "zones 0..10 of the first row lie on the 30 m walked";
}

// [SECTION] Sweeps against solids -----------------------------------------------------------------

struct Cast {
  const char* name;
  Vec3 origin, direction;
  float radius, max_distance;
  bool hits;
  float distance;
};

class SolidCast : public ::testing::TestWithParam<Cast> {};

// A wall 1 m thick whose near face is at z = 5, a car without a Rigidbody, a trigger in front of
// the wall, the player's body, and a disabled box.
TEST_P(SolidCast, FirstSolidAlongTheWay) {
  World w;
  w.solid("Wall", {0, 2, 5.5f}, {10, 4, 1});
  w.solid("Car", {-3, 0.7f, 2}, {2, 1.4f, 4});
  w.zone("Zone", {0, 0, 3});
  w.solid("Off", {0, 1, 1}, {1, 1, 1})->get_component<BoxCollider>()->set_enabled(false);
  const Cast& c = GetParam();
  SweepHit hit;
  bool got = w.e.physics().sphere_cast(c.origin, c.direction, c.radius, c.max_distance, &hit);
  ASSERT_EQ(got, c.hits);
  if (got) {
    EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    PhysicsWorld, SolidCast,
    ::testing::Values(Cast{"RayToWall", {0, 1, 0}, {0, 0, 1}, 0, 20, true, 5},
                      Cast{"SphereStopsEarlierByItsRadius", {0, 1, 0}, {0, 0, 1}, 0.5f, 20, true, 4.5f},
                      Cast{"TooShort", {0, 1, 0}, {0, 0, 1}, 0, 4.9f, false, 0},
                      Cast{"AwayFromWall", {0, 1, 0}, {0, 0, -1}, 0, 20, false, 0},
                      Cast{"DiagonalUnnormalised", {0, 1, 0}, {0, 0, 2}, 0, 20, true, 5},
                      Cast{"SideOfCar", {2, 1, 2}, {-1, 0, 0}, 0, 20, true, 4},
                      Cast{"StartInsideWallIgnoresIt", {0, 1, 5.5f}, {0, 0, -1}, 0, 20, false, 0},
                      Cast{"OverTheWall", {0, 4.5f, 0}, {0, 0, 1}, 0, 20, false, 0},
                      Cast{"EndsOnTheFace", {0, 1, 0}, {0, 0, 1}, 0, 5, true, 5},
                      Cast{"StartsOnTheFace", {0, 1, 5}, {0, 0, 1}, 0, 1, true, 0},
                      Cast{"StartsJustInsideTheFace", {0, 1, 5.0005f}, {0, 0, 1}, 0, 1, true, 0},
                      Cast{"GrazesTheWallsSide", {5.5f, 1, 0}, {0, 0, 1}, 0.5f, 20, false, 0},
                      Cast{"FarFromTheOrigin", {0, 1, -9000}, {0, 0, 1}, 0, 9005, true, 9005}),
    [](const ::testing::TestParamInfo<Cast>& i) { return std::string(i.param.name); });

TEST(PhysicsWorld, CastSeesThisFramesMovesAndSkipsBodies) {
  World w;
  SceneObject* wall = w.solid("Wall", {0, 2, 5.5f}, {10, 4, 1});
  SweepHit hit;
  ASSERT_TRUE(w.e.physics().sphere_cast({0, 1, 0}, {0, 0, 1}, 0, 20, &hit));
  EXPECT_EQ(hit.collider, wall->get_component<BoxCollider>());
  EXPECT_NEAR(hit.normal.z, -1, 1e-6f);
  wall->set_position({0, 2, 8.5f});  // no step in between
  ASSERT_TRUE(w.e.physics().sphere_cast({0, 1, 0}, {0, 0, 1}, 0, 20, &hit));
  EXPECT_NEAR(hit.distance, 8, 1e-4f);
  wall->add_component<Rigidbody>();  // a body is not a solid
  EXPECT_FALSE(w.e.physics().sphere_cast({0, 1, 0}, {0, 0, 1}, 0, 20));
  EXPECT_FALSE(w.e.physics().sphere_cast({0, 1, -1}, {0, 0, 1}, 0, 20)) << "the player's box is no solid either";
}

// The same cast and the same point asked again after each change must see the change: answers
// are remembered only while no solid comes, goes or moves.
TEST(PhysicsWorld, RepeatedCastsSeeEveryChangeToTheSolids) {
  World w;
  SceneObject* rig = w.e.create_object("Rig");
  SceneObject* wall = w.solid("Wall", {0, 2, 5.5f}, {10, 4, 1}, rig);
  SceneObject* crate = nullptr;
  struct Step {
    const char* what;
    std::function<void()> run;
    const char* met;  // "" for nothing
    float distance;
    bool inside;  // of the point {0, 1, 5.5}
  };
  const std::vector<Step> script = {
      {"as built", [] {}, "Wall", 5, true},
      {"asked again", [] {}, "Wall", 5, true},
      {"nudged, within the cells it covers",
       [&] {
         rig->set_position({0, 0, 0.1f});
       },
       "Wall", 5.1f, true},
      {"the parent moved",
       [&] {
         rig->set_position({0, 0, 1});
       },
       "Wall", 6, false},
      {"resized",
       [&] {
         auto* c = wall->get_component<BoxCollider>();
         c->size = {10, 4, 3};
         c->changed();
       },
       "Wall", 5, true},
      {"switched off", [&] { wall->get_component<BoxCollider>()->set_enabled(false); }, "", 0, false},
      {"on again", [&] { wall->get_component<BoxCollider>()->set_enabled(true); }, "Wall", 5, true},
      {"carried far off",
       [&] {
         rig->set_position({0, 0, 100});
       },
       "Wall", 104, false},
      {"brought back",
       [&] {
         rig->set_position({0, 0, 1});
       },
       "Wall", 5, true},
      {"a twin came",
       [&] {
         w.solid("Twin", {0, 2, 6.5f}, {10, 4, 3}, rig);
       },
       "Wall", 5, true},
      {"a nearer one came",
       [&] {
         crate = w.solid("Crate", {0, 1, 2.5f}, {1, 1, 1});
       },
       "Crate", 2, true},
      {"its object switched off", [&] { crate->set_active(false); }, "Wall", 5, true},
      {"destroyed", [&] { w.e.destroy_immediate(rig); }, "", 0, false},
  };
  for (const auto& step : script) {
    step.run();
    // A ray and a sphere, which stops its radius earlier at these faces.
    for (const float radius : {0.0f, 0.5f}) {
      SweepHit hit;
      const bool met = w.e.physics().sphere_cast({0, 1, 0}, {0, 0, 1}, radius, 200, &hit);
      EXPECT_EQ(met ? hit.collider->object()->name() : "", step.met) << step.what << ", radius " << radius;
      if (met) {
        EXPECT_NEAR(hit.distance, step.distance - radius, 1e-4f) << step.what << ", radius " << radius;
      }
    }
    EXPECT_EQ(w.e.physics().inside_solid({0, 1, 5.5f}), step.inside) << step.what;
  }
}

// The casts test only the solids near their path. Every answer must be the one testing every
// solid in order gives: the same world beside one far solid, which stretches the grid's cells
// over the whole scene, is that order. Twins (the same box twice) make ties, long casts and
// casts from inside boxes the edges; moves, switching off and the floor going re-sort the grid.
TEST(PhysicsWorld, CastsAnswerAsIfEverySolidWereTested) {
  World near, coarse;
  std::mt19937 rng(26);
  auto uniform = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  struct Box {
    Vec3 at, size, euler;
  };
  std::vector<Box> boxes;
  for (int i = 0; i < 60; ++i)
    boxes.push_back({{uniform(-20, 20), uniform(0, 3), uniform(-20, 20)},
                     {uniform(0.2f, 6), uniform(0.2f, 3), uniform(0.2f, 6)},
                     {0, i % 3 == 0 ? uniform(0, 90) : 0, 0}});
  boxes.push_back({{0, -0.1f, 0}, {60, 0.2f, 60}, {}});  // a floor, too big for cells
  for (int i = 0; i < 8; ++i) boxes.push_back(boxes[static_cast<size_t>(i) * 7]);
  std::vector<SceneObject*> near_objects, coarse_objects;
  for (size_t i = 0; i < boxes.size(); ++i) {
    for (auto [w, objects] : {std::pair{&near, &near_objects}, std::pair{&coarse, &coarse_objects}}) {
      SceneObject* o = w->solid("S" + std::to_string(i), boxes[i].at, boxes[i].size);
      o->set_rotation(Quat::euler(boxes[i].euler));
      objects->push_back(o);
    }
  }
  coarse.solid("Far", {1e6f, 0, 1e6f}, {1, 1, 1});

  int met = 0, inside = 0;
  auto compare = [&](const char* stage) {
    std::mt19937 casts(7);
    auto u = [&casts](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(casts); };
    for (int k = 0; k < 3000; ++k) {
      const Vec3 origin{u(-25, 25), u(-0.5f, 4), u(-25, 25)};
      const Vec3 direction{u(-1, 1), u(-0.6f, 0.6f), u(-1, 1)};
      const float radius = k % 4 == 0 ? 0 : u(0, 1);
      const float length = k % 50 == 0 ? u(60, 120) : u(0.1f, 30);
      SweepHit a, b;
      const bool got_a = near.e.physics().sphere_cast(origin, direction, radius, length, &a);
      const bool got_b = coarse.e.physics().sphere_cast(origin, direction, radius, length, &b);
      ASSERT_EQ(got_a, got_b) << stage << " cast " << k;
      if (got_a) {
        ++met;
        ASSERT_EQ(a.collider->object()->name(), b.collider->object()->name()) << stage << " cast " << k;
        ASSERT_EQ(a.distance, b.distance) << stage << " cast " << k;
        ASSERT_EQ(a.normal, b.normal) << stage << " cast " << k;
      }
      // Sight lines from one eye to points one above the other cross the same cells.
      const Vec3 end = origin + direction.normalized() * length;
      const Vec3 above{end.x, end.y + u(-2, 2), end.z};
      const bool up_a = near.e.physics().sphere_cast(origin, above - origin, 0, (above - origin).length(), &a);
      const bool up_b = coarse.e.physics().sphere_cast(origin, above - origin, 0, (above - origin).length(), &b);
      ASSERT_EQ(up_a, up_b) << stage << " cast " << k << " upwards";
      if (up_a) {
        ASSERT_EQ(a.collider->object()->name(), b.collider->object()->name()) << stage << " cast " << k << " upwards";
        ASSERT_EQ(a.distance, b.distance) << stage << " cast " << k << " upwards";
      }
      const Vec3 point{u(-25, 25), u(-0.5f, 4), u(-25, 25)};
      const bool in_a = near.e.physics().inside_solid(point);
      ASSERT_EQ(in_a, coarse.e.physics().inside_solid(point)) << stage << " point " << k;
      inside += in_a;
    }
  };
  compare("as built");
  for (size_t i = 0; i < 10; ++i) {
    const Vec3 to{uniform(-30, 30), uniform(0, 3), uniform(-30, 30)};
    near_objects[i * 5]->set_position(to);
    coarse_objects[i * 5]->set_position(to);
  }
  compare("moved");
  for (size_t i = 0; i < 20; ++i) {
    const Vec3 by{uniform(-0.3f, 0.3f), uniform(-0.3f, 0.3f), uniform(-0.3f, 0.3f)};
    for (auto* objects : {&near_objects, &coarse_objects}) {
      SceneObject* o = (*objects)[i * 3 + 2];
      o->set_position(o->position() + by);
    }
  }
  compare("nudged");
  for (size_t i = 0; i < 10; ++i) {
    near_objects[i * 3 + 1]->get_component<BoxCollider>()->set_enabled(false);
    coarse_objects[i * 3 + 1]->get_component<BoxCollider>()->set_enabled(false);
  }
  near_objects[60]->set_position({0, 50, 0});  // the floor goes: every solid in cells
  coarse_objects[60]->set_position({0, 50, 0});
  compare("switched off");
  EXPECT_GT(met, 3000) << "most casts meet something, or the comparison proves little";
  EXPECT_GT(inside, 300);
}

// Of solids met at the same distance the one that became solid first is met, wherever the
// others stand: twins in the same place, and neighbours whose faces line up, with the seam
// between them at many places across the grid's cells.
TEST(PhysicsWorld, OfSolidsMetAtOnceTheOlderIsMet) {
  World w;
  for (const char* name : {"First", "Second", "Third"}) w.solid(name, {0, 1, 5.5f}, {10, 2, 1});
  w.solid("Beside", {12, 1, 5.5f}, {10, 2, 1});  // the same face, further along, in other cells
  struct Case {
    Vec3 origin, direction;
    float radius;
    std::string met;
  };
  std::vector<Case> cases = {{{0, 1, 0}, {0, 0, 1}, 0.5f, "First"},
                             {{4.9f, 1, 0}, {0, 0, 1}, 0.5f, "First"},
                             {{-4.9f, 1, 9}, {0, 0, -1}, 0.5f, "First"},
                             {{7, 1, 0}, {0, 0, 1}, 0.5f, "Beside"},
                             {{-30, 1, 5.5f}, {1, 0, 0}, 0, "First"}};
  // Two halves of one face behind the start, the right one older; a sphere on the seam meets both.
  for (int k = 0; k < 12; ++k) {
    const float seam = -4 + 0.7f * static_cast<float>(k), z = -6 - 4 * static_cast<float>(k);
    w.solid("Right" + std::to_string(k), {seam + 2, 1, z}, {4, 2, 1});
    w.solid("Left" + std::to_string(k), {seam - 2, 1, z}, {4, 2, 1});
    cases.push_back({{seam, 1, z + 3}, {0, 0, -1}, 0.5f, "Right" + std::to_string(k)});
    cases.push_back({{seam - 0.2f, 1, z + 3}, {0, 0, -1}, 0, "Left" + std::to_string(k)});
  }
  for (const Case& c : cases) {
    SweepHit hit;
    ASSERT_TRUE(w.e.physics().sphere_cast(c.origin, c.direction, c.radius, 60, &hit)) << c.met;
    EXPECT_EQ(hit.collider->object()->name(), c.met);
  }
}

// [SECTION] Cached world poses ----------------------------------------------------------------------

TEST(PhysicsWorld, CachedPosesFollowAncestorsAndReparenting) {
  Engine e;
  SceneObject* root = e.create_object("Root");
  SceneObject* arm = e.create_object("Arm", root);
  SceneObject* hand = e.create_object("Hand", arm);
  arm->set_local_position({1, 0, 0});
  hand->set_local_position({0, 0, 2});
  EXPECT_NEAR(hand->position().z, 2, 1e-5f);
  root->set_local_euler_angles({0, 90, 0});  // after the hand's pose was read and cached
  EXPECT_NEAR(hand->position().x, 2, 1e-5f);
  EXPECT_NEAR(hand->position().z, -1, 1e-5f);
  root->set_local_scale({2, 2, 2});
  EXPECT_NEAR(hand->position().x, 4, 1e-5f);
  hand->set_parent(nullptr);  // keeps its world pose
  root->set_local_position({10, 0, 0});
  EXPECT_NEAR(hand->position().x, 4, 1e-5f);
  EXPECT_NEAR(hand->lossy_scale().x, 2, 1e-5f);
}

}  // namespace

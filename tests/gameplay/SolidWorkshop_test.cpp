// The solid workshop: in every level the mechanic can walk from where it starts to every zone of
// the level and of the workshop without passing through a solid collider.
#include <algorithm>
#include <queue>
#include <vector>

#include "GameplayFixture.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/third_person_controller.h"

namespace {

using platform::Bounds;
using platform::Vec3;

// The player's box and the walk grid, metres.
constexpr float kHalf = 0.3f;
constexpr float kHeight = 1.8f;
constexpr float kCell = 0.1f;

struct Floor {
  float x0 = -16, z0 = -11, x1 = 16, z1 = 11;
  int nx() const { return static_cast<int>((x1 - x0) / kCell) + 1; }
  int nz() const { return static_cast<int>((z1 - z0) / kCell) + 1; }
  Vec3 at(int i, int k) const { return {x0 + static_cast<float>(i) * kCell, 0, z0 + static_cast<float>(k) * kCell}; }
};

Bounds player_box(Vec3 p) {
  return {{p.x - kHalf, 0, p.z - kHalf}, {p.x + kHalf, kHeight, p.z + kHalf}};
}

void collect_zones(platform::SceneObject* o, std::vector<platform::SceneObject*>& out) {
  if (auto* c = o->get_component<platform::BoxCollider>(); c && c->isTrigger) out.push_back(o);
  for (platform::SceneObject* ch : o->children()) collect_zones(ch, out);
}

class SolidWorkshop : public GameplayTest, public ::testing::WithParamInterface<int> {};

TEST_P(SolidWorkshop, EveryZoneOfTheLevelCanBeWalkedTo) {
  const int level = GetParam();
  Play(level);
  Frames(2);
  std::vector<Bounds> solids = engine.physics().solid_bounds();
  ASSERT_GT(solids.size(), 5u) << "walls, table and car are solid";

  Floor floor;
  const int nx = floor.nx(), nz = floor.nz();
  auto free_at = [&](Vec3 p) {
    Bounds b = player_box(p);
    return std::none_of(solids.begin(), solids.end(), [&](const Bounds& s) { return b.overlaps(s); });
  };
  Vec3 start = Player()->position();
  ASSERT_TRUE(free_at(start)) << "level " << level << " starts the mechanic inside a solid at " << start.x << ", "
                              << start.z;

  // Flood fill over the floor from the start.
  std::vector<char> reached(static_cast<size_t>(nx * nz), 0);
  std::queue<std::pair<int, int>> open;
  int si = std::clamp(static_cast<int>(std::lround((start.x - floor.x0) / kCell)), 0, nx - 1);
  int sk = std::clamp(static_cast<int>(std::lround((start.z - floor.z0) / kCell)), 0, nz - 1);
  ASSERT_TRUE(free_at(floor.at(si, sk)));
  reached[static_cast<size_t>(sk * nx + si)] = 1;
  open.push({si, sk});
  while (!open.empty()) {
    auto [i, k] = open.front();
    open.pop();
    const int di[4] = {1, -1, 0, 0}, dk[4] = {0, 0, 1, -1};
    for (int d = 0; d < 4; ++d) {
      int a = i + di[d], b = k + dk[d];
      if (a < 0 || b < 0 || a >= nx || b >= nz || reached[static_cast<size_t>(b * nx + a)]) continue;
      if (!free_at(floor.at(a, b))) continue;
      reached[static_cast<size_t>(b * nx + a)] = 1;
      open.push({a, b});
    }
  }

  // The zones this level can switch on: its own group's, the workshop's and the client scenes'.
  std::vector<platform::SceneObject*> zones;
  collect_zones(gm->LevelObjects->child(level), zones);
  collect_zones(Obj("Workshop"), zones);
  collect_zones(Obj("AfterSceneObjects"), zones);
  ASSERT_FALSE(zones.empty());
  for (platform::SceneObject* z : zones) {
    auto* c = z->get_component<platform::BoxCollider>();
    Bounds zb{c->world_min(), c->world_max()};
    bool ok = false;
    for (int k = 0; k < nz && !ok; ++k)
      for (int i = 0; i < nx && !ok; ++i)
        ok = reached[static_cast<size_t>(k * nx + i)] && player_box(floor.at(i, k)).overlaps(zb);
    EXPECT_TRUE(ok) << "level " << level << ": " << z->path() << " cannot be walked to";
    // The steps place the mechanic at the zone's centre: nothing solid stands there.
    Vec3 centre = (zb.min + zb.max) * 0.5f;
    EXPECT_TRUE(free_at({centre.x, 0, centre.z}))
        << "level " << level << ": " << z->path() << " has a solid on its centre";
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, SolidWorkshop, ::testing::Range(0, 10),
                         [](const ::testing::TestParamInfo<int>& i) { return "Level" + std::to_string(i.param); });

// Walking straight at a person, a lift post, the jack or a car stops the mechanic at its side.
struct WalkIntoCase {
  int level;
  const char* path;  // the solid, from a scene root
  float dx, dz;      // where the mechanic starts, from the solid's centre, metres
};

class WalkInto : public GameplayTest, public ::testing::WithParamInterface<WalkIntoCase> {};

TEST_P(WalkInto, StopsAtTheSolid) {
  const WalkIntoCase& c = GetParam();
  Play(c.level);
  Frames(2);
  platform::SceneObject* solid = Obj(c.path);
  ASSERT_TRUE(solid && solid->active_in_hierarchy()) << c.path;
  auto* box = solid->get_component<platform::BoxCollider>();
  ASSERT_NE(box, nullptr) << c.path << " has no collider";
  Bounds sb{box->world_min(), box->world_max()};
  Vec3 centre = (sb.min + sb.max) * 0.5f;
  Player()->set_position({centre.x + c.dx, 0, centre.z + c.dz});
  auto* walker = Player()->get_component<platform::ThirdPersonController>();
  ASSERT_NE(walker, nullptr);
  Vec3 step = Vec3{-c.dx, 0, -c.dz}.normalized() * 0.05f;
  for (int i = 0; i < 100; ++i) walker->move(step);
  EXPECT_FALSE(player_box(Player()->position()).overlaps(sb))
      << c.path << ": the mechanic walked into it, at " << Player()->position().x << ", " << Player()->position().z;
  // And it got to the solid's side, not stuck far off.
  Vec3 p = Player()->position();
  float gap = std::max(
      {sb.min.x - (p.x + kHalf), (p.x - kHalf) - sb.max.x, sb.min.z - (p.z + kHalf), (p.z - kHalf) - sb.max.z});
  EXPECT_LT(gap, 0.05f) << c.path;
}

INSTANTIATE_TEST_SUITE_P(Solids, WalkInto,
                         ::testing::Values(WalkIntoCase{0, "AfterSceneObjects/AfterScene_Level1/Client", 0, -2},
                                           WalkIntoCase{0, "Bystanders/Group0/Mechanic2", 2, 0},
                                           WalkIntoCase{0, "LevelObjects/Level1/Jack", 0, -2},
                                           WalkIntoCase{0, "LevelObjects/Level1/Car", 3, 0},
                                           WalkIntoCase{2, "Workshop/CarLift_Level3/PostLeft", -2, 0},
                                           WalkIntoCase{3, "Workshop/CarLift_Level4/PostRight", 2, 0},
                                           WalkIntoCase{4, "Bystanders/Group2/Mechanic2", 0, 2}));

// The bystander groups of other levels stand empty: nothing solid where no one is shown.
TEST_F(GameplayTest, AnEmptyBystanderSpotCanBeWalkedThrough) {
  Play(0);
  Frames(2);
  platform::SceneObject* spot = Obj("Bystanders/Group1");
  Vec3 p = spot->position();
  for (const Bounds& s : engine.physics().solid_bounds()) EXPECT_FALSE(player_box(p).overlaps(s));
}

}  // namespace

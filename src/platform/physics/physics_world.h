// The physics world: every box collider with its world bounds and its body, a uniform grid over
// the ground plane as broad-phase, the trigger contacts between steps, and sweeps against the
// solid colliders (with a grid of their own, so a sweep tests only the solids near its path).
//
// Colliders tell the world when they may have changed (moved, enabled or disabled, activated or
// deactivated, created); a step re-checks only those, so its cost grows with what moved and
// with contacts, not with the number of colliders or pairs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"

namespace platform {

class Engine;
class BoxCollider;
class SceneObject;

// World-space axis-aligned box, metres.
struct Bounds {
  Vec3 min{}, max{};
  bool overlaps(const Bounds& o) const {
    // Boxes that only touch faces do not overlap.
    return min.x < o.max.x && max.x > o.min.x && min.y < o.max.y && max.y > o.min.y && min.z < o.max.z &&
           max.z > o.min.z;
  }
};

// The first solid collider a sweep meets.
struct SweepHit {
  float distance = 0;  // metres travelled along the direction before touching
  Vec3 normal{};       // the face of the solid box that was met (an axis, pointing back at the caster)
  BoxCollider* collider = nullptr;
};

class PhysicsWorld {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The live engine's world.
  static PhysicsWorld& of(Engine& engine);

  // [SECTION] Contacts ------------------------------------------------------------------------
  // One physics step: contacts of what changed since the last step are brought up to date;
  // exits are delivered first, then enters, each in collider id order. A contact whose collider
  // was disabled or whose object (or an ancestor) was deactivated ends with an exit, as if the
  // other side had walked out; a destroyed collider's contacts end without one.
  void step();
  // Forgets every contact without exits (a scene load): overlaps that remain enter afresh.
  void reset_contacts();
  size_t contact_count() const { return contact_count_; }
  // Colliders the world holds, destroyed ones included until the step after.
  size_t collider_count() const { return proxies_.size() - free_.size(); }

  // [SECTION] Solid queries -------------------------------------------------------------------
  // Solid colliders are enabled, active, not triggers, and have no Rigidbody on their object or
  // an ancestor: the workshop's walls, gates, cars and furniture.
  //
  // The first solid met by a sphere of `radius` metres (0: a ray) moving from `origin` along
  // the unit vector `direction` for at most `max_distance` metres; false when none is. The
  // sphere is swept as its bounding cube, so corners are met a little early. Solids that
  // already hold the start are skipped: the caster is inside them.
  bool sphere_cast(Vec3 origin, Vec3 direction, float radius, float max_distance, SweepHit* hit = nullptr);
  // The same for a box of half extents `half` centred at `centre` moving by `delta`.
  bool box_cast(Vec3 centre, Vec3 half, Vec3 delta, SweepHit* hit = nullptr);
  // The solid boxes now in the world (tests, debug drawing).
  std::vector<Bounds> solid_bounds();
  // Whether `p` lies strictly inside a solid box (on a face is outside). Asked many times a frame
  // by the camera, so it copies nothing.
  bool inside_solid(Vec3 p);
  // Changes whenever a solid comes, goes or moves (this frame's poses included): what the solid
  // queries answer holds while it stays the same and the colliders it named are alive.
  uint64_t solids_version() {
    sync();
    return solids_version_;
  }

  // [SECTION] From colliders ------------------------------------------------------------------
  void add(BoxCollider* c);
  // The collider may have moved or changed state: re-checked on the next step.
  void touch(BoxCollider* c);
  // Every collider on `object` and below (a Rigidbody came or went there).
  void touch_subtree(SceneObject* object);

 private:
  struct Proxy {
    BoxCollider* collider = nullptr;  // valid only while Object::is_alive_id(id)
    uint64_t id = 0;
    SceneObject* body = nullptr;  // the object whose Rigidbody moves this collider, or null
    Bounds bounds;
    bool live = false;  // enabled and active in the hierarchy, as of the last check
    bool trigger = false;
    bool solid = false;    // live, not a trigger, no body
    bool queued = false;   // in queue_: to be refreshed
    bool pending = false;  // refreshed since the last step: its contacts are re-checked there
    bool in_grid = false;
    int cell_x0 = 0, cell_z0 = 0, cell_x1 = -1, cell_z1 = -1;  // cells covered (inclusive)
    bool oversized = false;                                    // too big for cells: kept in a list
    uint32_t solid_slot = 0;  // its place in the solids' grid, as of the grid's last building
    uint32_t stamp = 0;
    std::vector<int> contacts;  // partner proxies
  };

  // Refreshes what was touched; queries call it so that they see this frame's poses.
  void sync();
  bool box_cast_uncached(Vec3 centre, Vec3 half, Vec3 delta, float length, SweepHit& out);
  bool inside_solid_uncached(Vec3 p);
  void build_solid_grid();
  bool gather_solids(double x0, double x1, double z0, double z1);
  void refresh(int index);
  void remove(int index);
  void grid_insert(int index);
  void grid_erase(int index);
  bool pair_valid(const Proxy& a, const Proxy& b) const;
  static uint64_t cell_key(int x, int z) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(z);
  }
  void unlink(int a, int b);

  Engine& engine_;
  std::vector<Proxy> proxies_;
  std::vector<int> free_;
  std::vector<int> queue_;
  std::vector<int> pending_;
  std::vector<int> oversized_;
  std::vector<int> solids_;
  std::unordered_map<uint64_t, std::vector<int>> cells_;
  // Bumped whenever a solid comes, goes or moves: a cast's answer holds while it is unchanged.
  // The cameras cast the same few paths every frame while nothing moves, so the last answers
  // are kept, found by the exact bits of the cast.
  uint64_t solids_version_ = 1;
  struct CastMemo {
    uint64_t version = 0;  // 0: empty
    float key[9] = {};
    bool met = false;
    SweepHit hit;
    uint64_t collider_id = 0;
  };
  std::vector<CastMemo> cast_memo_ = std::vector<CastMemo>(256);
  struct InsideMemo {
    uint64_t version = 0;
    float key[3] = {};
    bool inside = false;
  };
  std::vector<InsideMemo> inside_memo_ = std::vector<InsideMemo>(64);
  // The solid queries' broad phase: the solids in solids_ order (their answers break ties by it)
  // over a grid of the ground plane, rebuilt when a solid comes or goes or leaves the cells it
  // covered (a solid moving within them only updates its box). A query tests only the solids in
  // the cells its box covers, plus the few too big for cells.
  struct SolidGrid {
    uint64_t version = 0;        // the solids_version_ it was built for; 0: never
    std::vector<int> proxy;      // per solid, in solids_ order
    std::vector<Bounds> bounds;  // per solid
    double origin_x = 0, origin_z = 0, inv_cell = 0;
    int nx = 0, nz = 0;
    std::vector<uint32_t> cell_start;  // nx * nz + 1 offsets into items
    std::vector<uint32_t> items;       // solids by cell, in order within each
    std::vector<uint32_t> everywhere;  // solids in every query: too big or too odd for cells
    std::vector<uint32_t> seen;        // per solid: the last query that gathered it
    uint32_t stamp = 0;
    std::vector<uint32_t> candidates;    // the solids the last query gathered
    int gathered[4] = {-2, -2, -2, -2};  // the cells they came from (x0, x1, z0, z1); none: -2
    struct Span {
      int x0, x1, z0, z1;  // cells covered, inclusive; none: in every query
      bool operator==(const Span&) const = default;
    };
    std::vector<Span> spans;     // per solid
    std::vector<uint32_t> fill;  // per cell, while building
    int cell(double v, double origin, int count) const;
    Span span_of(const Bounds& b) const;
    // A solid that moved within the cells it covers keeps its place: true when it did.
    bool move_within_cells(uint32_t solid, const Bounds& b);
  };
  SolidGrid grid_;
  uint32_t stamp_ = 0;
  size_t contact_count_ = 0;
};

}  // namespace platform

// The physics world: collider proxies kept between steps, a uniform grid as broad-phase, trigger
// contacts brought up to date for what changed, and sweeps against solid boxes. The engine's
// frame loop calls Engine::physics_step() after each fixed-update pass; it is defined here.
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/core/engine.h"
#include "platform/core/hook_guard.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace platform {

// [SECTION] Engine entry points ----------------------------------------------------------------

PhysicsWorld& Engine::physics() {
  if (!physics_) physics_.reset(new PhysicsWorld(*this));
  return *physics_;
}

void Engine::PhysicsWorldDeleter::operator()(PhysicsWorld* w) const {
  delete w;
}

void Engine::physics_step() {
  if (physics_) physics_->step();
}

void Engine::reset_physics_contacts() {
  if (physics_) physics_->reset_contacts();
}

// [SECTION] Proxies ----------------------------------------------------------------------------

namespace {

// Where a remembered query lives: FNV-1a over the exact bits of its floats, a word at a time.
template <size_t N>
uint64_t bits_hash(const float (&key)[N]) {
  uint32_t words[N];
  std::memcpy(words, key, sizeof(key));
  uint64_t h = 1469598103934665603ull;
  for (uint32_t w : words) h = (h ^ w) * 1099511628211ull;
  return h ^ (h >> 29);
}

// Cells of the broad-phase grid, metres on a side: about a zone's size, so a walking body
// overlaps a handful of cells and each cell holds a handful of colliders.
constexpr float kCellSize = 4.0f;
// A box covering more cells than this (a floor, a long wall) is tested against every query
// instead of being entered in all of them.
constexpr int kMaxCellsPerProxy = 64;

int cell_of(float v) {
  return static_cast<int>(std::floor(v / kCellSize));
}

SceneObject* body_of(SceneObject* o) {
  for (SceneObject* cur = o; cur; cur = cur->parent())
    if (cur->get_component<Rigidbody>()) return cur;
  return nullptr;
}

}  // namespace

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::of(Engine& engine) {
  return engine.physics();
}

void PhysicsWorld::add(BoxCollider* c) {
  int index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
    proxies_[static_cast<size_t>(index)] = Proxy{};
  } else {
    index = static_cast<int>(proxies_.size());
    proxies_.emplace_back();
  }
  Proxy& p = proxies_[static_cast<size_t>(index)];
  p.collider = c;
  p.id = c->id();
  c->proxy_ = index;
  p.queued = true;
  queue_.push_back(index);
}

void PhysicsWorld::touch(BoxCollider* c) {
  int index = c->proxy_;
  if (index < 0 || static_cast<size_t>(index) >= proxies_.size()) return;
  Proxy& p = proxies_[static_cast<size_t>(index)];
  if (p.id != c->id() || p.queued) return;
  p.queued = true;
  queue_.push_back(index);
}

void PhysicsWorld::touch_subtree(SceneObject* object) {
  if (!object) return;
  for (BoxCollider* c : object->get_components<BoxCollider>()) touch(c);
  for (SceneObject* ch : object->children()) touch_subtree(ch);
}

// Brings one proxy up to date with its collider: liveness, kind, body, bounds and grid cells.
void PhysicsWorld::refresh(int index) {
  Proxy& p = proxies_[static_cast<size_t>(index)];
  BoxCollider* c = p.collider;
  bool live = c->enabled() && c->object() && c->object()->active_in_hierarchy();
  p.live = live;
  p.trigger = c->isTrigger;
  p.body = live ? body_of(c->object()) : nullptr;
  bool was_solid = p.solid;
  p.solid = live && !p.trigger && !p.body;
  const Bounds before = p.bounds;
  if (live) c->world_bounds(p.bounds.min, p.bounds.max);
  const bool moved = p.solid && was_solid && std::memcmp(&before, &p.bounds, sizeof(Bounds)) != 0;
  if (p.solid != was_solid || moved) {
    const bool grid_current = grid_.version == solids_version_;
    ++solids_version_;
    if (moved && grid_current && grid_.move_within_cells(p.solid_slot, p.bounds)) grid_.version = solids_version_;
  }
  if (p.solid != was_solid) {
    if (p.solid)
      solids_.push_back(index);
    else
      solids_.erase(std::remove(solids_.begin(), solids_.end(), index), solids_.end());
  }
  if (!live) {
    grid_erase(index);
    return;
  }
  int x0 = cell_of(p.bounds.min.x), x1 = cell_of(p.bounds.max.x);
  int z0 = cell_of(p.bounds.min.z), z1 = cell_of(p.bounds.max.z);
  if (p.in_grid && x0 == p.cell_x0 && x1 == p.cell_x1 && z0 == p.cell_z0 && z1 == p.cell_z1) return;
  grid_erase(index);
  p.cell_x0 = x0;
  p.cell_x1 = x1;
  p.cell_z0 = z0;
  p.cell_z1 = z1;
  grid_insert(index);
}

void PhysicsWorld::grid_insert(int index) {
  Proxy& p = proxies_[static_cast<size_t>(index)];
  long cells = static_cast<long>(p.cell_x1 - p.cell_x0 + 1) * (p.cell_z1 - p.cell_z0 + 1);
  p.oversized = cells > kMaxCellsPerProxy || cells <= 0;
  if (p.oversized) {
    oversized_.push_back(index);
  } else {
    for (int x = p.cell_x0; x <= p.cell_x1; ++x)
      for (int z = p.cell_z0; z <= p.cell_z1; ++z) cells_[cell_key(x, z)].push_back(index);
  }
  p.in_grid = true;
}

void PhysicsWorld::grid_erase(int index) {
  Proxy& p = proxies_[static_cast<size_t>(index)];
  if (!p.in_grid) return;
  if (p.oversized) {
    oversized_.erase(std::remove(oversized_.begin(), oversized_.end(), index), oversized_.end());
  } else {
    for (int x = p.cell_x0; x <= p.cell_x1; ++x)
      for (int z = p.cell_z0; z <= p.cell_z1; ++z) {
        auto it = cells_.find(cell_key(x, z));
        if (it == cells_.end()) continue;
        auto& v = it->second;
        v.erase(std::remove(v.begin(), v.end(), index), v.end());
        if (v.empty()) cells_.erase(it);
      }
  }
  p.in_grid = false;
}

// A destroyed collider: its contacts go without exits (the other side's hook could not be handed
// a collider that no longer exists).
void PhysicsWorld::remove(int index) {
  Proxy& p = proxies_[static_cast<size_t>(index)];
  grid_erase(index);
  if (p.solid) {
    solids_.erase(std::remove(solids_.begin(), solids_.end(), index), solids_.end());
    ++solids_version_;
  }
  std::vector<int> partners = std::move(p.contacts);
  for (int other : partners) {
    auto& v = proxies_[static_cast<size_t>(other)].contacts;
    v.erase(std::remove(v.begin(), v.end(), index), v.end());
    --contact_count_;
  }
  proxies_[static_cast<size_t>(index)] = Proxy{};
  free_.push_back(index);
}

void PhysicsWorld::unlink(int a, int b) {
  auto& va = proxies_[static_cast<size_t>(a)].contacts;
  va.erase(std::remove(va.begin(), va.end(), b), va.end());
  auto& vb = proxies_[static_cast<size_t>(b)].contacts;
  vb.erase(std::remove(vb.begin(), vb.end(), a), vb.end());
  --contact_count_;
}

// Contacts are between a trigger and something else, where at least one side is a body and the
// two are not parts of the same body.
bool PhysicsWorld::pair_valid(const Proxy& a, const Proxy& b) const {
  if (!a.live || !b.live) return false;
  if (!a.trigger && !b.trigger) return false;
  if (!a.body && !b.body) return false;
  return a.body != b.body;
}

// [SECTION] Step -------------------------------------------------------------------------------

void PhysicsWorld::sync() {
  while (!queue_.empty()) {
    std::vector<int> changed;
    changed.swap(queue_);
    for (int index : changed) {
      Proxy& p = proxies_[static_cast<size_t>(index)];
      p.queued = false;
      if (!p.collider) continue;  // removed already
      if (!Object::is_alive_id(p.id)) {
        remove(index);
        continue;
      }
      refresh(index);
      if (!p.pending) {
        p.pending = true;
        pending_.push_back(index);
      }
    }
  }
}

void PhysicsWorld::step() {
  // What changed since the last step. Hooks run below may touch more colliders: those wait for
  // the next step.
  sync();
  std::vector<int> moved;
  moved.swap(pending_);
  moved.erase(std::remove_if(moved.begin(), moved.end(),
                             [this](int i) {
                               Proxy& p = proxies_[static_cast<size_t>(i)];
                               bool keep = p.pending && p.collider;
                               p.pending = false;
                               return !keep;
                             }),
              moved.end());

  struct Event {
    uint64_t low, high;  // collider ids, smaller first: the delivery order
    Ref<BoxCollider> a, b;
    bool operator<(const Event& o) const { return low != o.low ? low < o.low : high < o.high; }
  };
  std::vector<Event> exits, enters;
  auto event = [this](int i, int j) {
    const Proxy& a = proxies_[static_cast<size_t>(i)];
    const Proxy& b = proxies_[static_cast<size_t>(j)];
    return a.id < b.id ? Event{a.id, b.id, a.collider, b.collider} : Event{b.id, a.id, b.collider, a.collider};
  };

  // Contacts of what changed that no longer hold end with an exit. The other side may have died
  // without being touched (a destroyed component): such contacts end silently.
  for (int i : moved) {
    Proxy& p = proxies_[static_cast<size_t>(i)];
    for (size_t k = 0; k < p.contacts.size();) {
      int j = p.contacts[k];
      Proxy& q = proxies_[static_cast<size_t>(j)];
      if (!Object::is_alive_id(q.id)) {
        unlink(i, j);
        continue;
      }
      if (pair_valid(p, q) && p.bounds.overlaps(q.bounds)) {
        ++k;
        continue;
      }
      exits.push_back(event(i, j));
      unlink(i, j);
    }
  }

  // New contacts of what changed, from the grid cells its box covers.
  ++stamp_;
  std::vector<int> candidates;
  for (int i : moved) {
    Proxy& p = proxies_[static_cast<size_t>(i)];
    if (!p.live || !p.in_grid) continue;
    candidates.clear();
    if (p.oversized) {
      // A huge box meets everything that overlaps it: ask every proxy (rare: floors, volumes).
      for (int j = 0; j < static_cast<int>(proxies_.size()); ++j)
        if (proxies_[static_cast<size_t>(j)].in_grid) candidates.push_back(j);
    } else {
      for (int x = p.cell_x0; x <= p.cell_x1; ++x)
        for (int z = p.cell_z0; z <= p.cell_z1; ++z) {
          auto it = cells_.find(cell_key(x, z));
          if (it != cells_.end()) candidates.insert(candidates.end(), it->second.begin(), it->second.end());
        }
      candidates.insert(candidates.end(), oversized_.begin(), oversized_.end());
    }
    p.stamp = stamp_;  // never pairs with itself
    for (int j : candidates) {
      Proxy& q = proxies_[static_cast<size_t>(j)];
      if (q.stamp == stamp_) continue;
      q.stamp = stamp_;
      if (!pair_valid(p, q) || !p.bounds.overlaps(q.bounds)) continue;
      if (std::find(p.contacts.begin(), p.contacts.end(), j) != p.contacts.end()) continue;
      if (!Object::is_alive_id(q.id)) continue;
      p.contacts.push_back(j);
      q.contacts.push_back(i);
      ++contact_count_;
      enters.push_back(event(i, j));
    }
    ++stamp_;
  }

  if (exits.empty() && enters.empty()) return;
  std::sort(exits.begin(), exits.end());
  std::sort(enters.begin(), enters.end());

  // Hooks go to the behaviours on each collider's object and on its body's object.
  auto send = [this](const Ref<BoxCollider>& self, const Ref<BoxCollider>& other, bool enter) {
    if (!self || !other) return;
    SceneObject* targets[2] = {self->object(), nullptr};
    if (SceneObject* body = body_of(self->object()); body && body != self->object()) targets[1] = body;
    for (SceneObject* t : targets) {
      if (!t) continue;
      Ref<SceneObject> tr = t;
      for (Behaviour* beh : t->get_components<Behaviour>()) {
        if (!tr || !other) return;
        if (!(beh->type().hooks & kHookTrigger) || !beh->is_active_and_enabled()) continue;
        BoxCollider& oc = *other.get();
        if (enter)
          detail::guarded(engine_, beh, "on_trigger_enter", [&] { beh->on_trigger_enter(oc); });
        else
          detail::guarded(engine_, beh, "on_trigger_exit", [&] { beh->on_trigger_exit(oc); });
      }
    }
  };
  for (const Event& e : exits) {
    send(e.a, e.b, false);
    send(e.b, e.a, false);
  }
  for (const Event& e : enters) {
    send(e.a, e.b, true);
    send(e.b, e.a, true);
  }
}

void PhysicsWorld::reset_contacts() {
  for (size_t i = 0; i < proxies_.size(); ++i) {
    Proxy& p = proxies_[i];
    p.contacts.clear();
    if (p.collider && !p.queued) {
      p.queued = true;
      queue_.push_back(static_cast<int>(i));
    }
  }
  contact_count_ = 0;
}

// [SECTION] Solid queries ----------------------------------------------------------------------

namespace {

// Metres within which a start on a solid's face counts as touching it rather than inside it.
constexpr float kTouch = 1e-3f;

// Where a point moving from `from` by `delta` first enters `box` (slab test), as a fraction of
// `delta` in [0, 1], with the face it crosses. False when it misses, or when it starts inside.
bool enter_fraction(Vec3 from, Vec3 delta, const Bounds& box, float& t_out, Vec3& normal_out) {
  const float o[3] = {from.x, from.y, from.z};
  const float d[3] = {delta.x, delta.y, delta.z};
  const float lo[3] = {box.min.x, box.min.y, box.min.z};
  const float hi[3] = {box.max.x, box.max.y, box.max.z};
  float t_enter = -std::numeric_limits<float>::infinity();
  float t_exit = std::numeric_limits<float>::infinity();
  int axis = -1;
  float sign = 0;
  for (int k = 0; k < 3; ++k) {
    if (std::fabs(d[k]) < 1e-9f) {
      if (o[k] <= lo[k] || o[k] >= hi[k]) return false;  // parallel and outside this slab
      continue;
    }
    float t0 = (lo[k] - o[k]) / d[k];
    float t1 = (hi[k] - o[k]) / d[k];
    float s = -1;  // entering through the low face: its normal points down the axis
    if (t0 > t1) {
      std::swap(t0, t1);
      s = 1;
    }
    if (t0 > t_enter) {
      t_enter = t0;
      axis = k;
      sign = s;
    }
    t_exit = std::min(t_exit, t1);
  }
  if (axis < 0 || t_enter > t_exit || t_enter > 1) return false;  // parallel, missed or past
  if (t_enter < 0) {
    // Starting in the box: a caster resting on the face (within kTouch) is stopped there,
    // one deeper inside passes through.
    if (-t_enter * std::fabs(d[axis]) > kTouch || t_exit <= 0) return false;
    t_enter = 0;
  }
  t_out = t_enter;
  normal_out = {axis == 0 ? sign : 0.0f, axis == 1 ? sign : 0.0f, axis == 2 ? sign : 0.0f};
  return true;
}

}  // namespace

bool PhysicsWorld::box_cast(Vec3 centre, Vec3 half, Vec3 delta, SweepHit* hit) {
  float length = delta.length();
  if (length <= 0) return false;
  sync();
  const float key[9] = {centre.x, centre.y, centre.z, half.x, half.y, half.z, delta.x, delta.y, delta.z};
  CastMemo& memo = cast_memo_[static_cast<size_t>(bits_hash(key) % cast_memo_.size())];
  if (memo.version == solids_version_ && std::memcmp(memo.key, key, sizeof(key)) == 0 &&
      (!memo.met || Object::is_alive_id(memo.collider_id))) {
    if (memo.met && hit) *hit = memo.hit;
    return memo.met;
  }
  SweepHit found;
  const bool met = box_cast_uncached(centre, half, delta, length, found);
  memo.version = solids_version_;
  std::memcpy(memo.key, key, sizeof(key));
  memo.met = met;
  memo.hit = found;
  memo.collider_id = met && found.collider ? found.collider->id() : 0;
  if (met && hit) *hit = found;
  return met;
}

bool PhysicsWorld::box_cast_uncached(Vec3 centre, Vec3 half, Vec3 delta, float length, SweepHit& out) {
  float best = 2;
  uint32_t best_solid = 0;
  Vec3 best_normal{};
  BoxCollider* best_collider = nullptr;
  // The box the centre's path spans, widened by far more than the slab test's rounding: a solid
  // that this box does not reach cannot be entered, so most solids cost a few comparisons.
  const Vec3 end = centre + delta;
  const Vec3 path_min{std::min(centre.x, end.x), std::min(centre.y, end.y), std::min(centre.z, end.z)};
  const Vec3 path_max{std::max(centre.x, end.x), std::max(centre.y, end.y), std::max(centre.z, end.z)};
  auto margin = [](float a, float b) { return 1e-3f + 1e-5f * (std::fabs(a) + std::fabs(b)); };
  const Vec3 lo =
      path_min - Vec3{margin(path_min.x, delta.x), margin(path_min.y, delta.y), margin(path_min.z, delta.z)};
  const Vec3 hi =
      path_max + Vec3{margin(path_max.x, delta.x), margin(path_max.y, delta.y), margin(path_max.z, delta.z)};
  // The first solid met wins, and of solids met at the same point the earliest in solids_
  // order, whatever order the grid hands them in.
  auto test = [&](uint32_t solid) {
    const Bounds& b = grid_.bounds[solid];
    // The moving box meets the solid where its centre meets the solid grown by its half size.
    Bounds grown{b.min - half, b.max + half};
    if (grown.min.x > hi.x || grown.max.x < lo.x || grown.min.y > hi.y || grown.max.y < lo.y || grown.min.z > hi.z ||
        grown.max.z < lo.z)
      return;
    const Proxy& p = proxies_[static_cast<size_t>(grid_.proxy[solid])];
    if (!Object::is_alive_id(p.id)) return;
    float t;
    Vec3 n;
    if (enter_fraction(centre, delta, grown, t, n) && (t < best || (t == best && solid < best_solid))) {
      best = t;
      best_solid = solid;
      best_normal = n;
      best_collider = p.collider;
    }
  };
  if (grid_.version != solids_version_) build_solid_grid();
  // What the grown solid must reach, with room to spare for the rounding of the test above.
  auto slack = [](float a, float b, float c) {
    return 1e-2 + 1e-4 * (std::fabs(double{a}) + std::fabs(double{b}) + std::fabs(double{c}));
  };
  const double sx = slack(lo.x, hi.x, half.x), sz = slack(lo.z, hi.z, half.z);
  if (gather_solids(double{lo.x} - half.x - sx, double{hi.x} + half.x + sx, double{lo.z} - half.z - sz,
                    double{hi.z} + half.z + sz)) {
    for (uint32_t solid : grid_.candidates) test(solid);
  } else {
    for (uint32_t solid = 0; solid < grid_.proxy.size(); ++solid) test(solid);
  }
  if (!best_collider) return false;
  out = SweepHit{best * length, best_normal, best_collider};
  return true;
}

bool PhysicsWorld::sphere_cast(Vec3 origin, Vec3 direction, float radius, float max_distance, SweepHit* hit) {
  Vec3 dir = direction.normalized();
  if (max_distance <= 0 || dir.length() == 0) return false;
  float r = std::max(radius, 0.0f);
  return box_cast(origin, {r, r, r}, dir * max_distance, hit);
}

std::vector<Bounds> PhysicsWorld::solid_bounds() {
  sync();
  std::vector<Bounds> out;
  for (int index : solids_)
    if (Object::is_alive_id(proxies_[static_cast<size_t>(index)].id))
      out.push_back(proxies_[static_cast<size_t>(index)].bounds);
  return out;
}

bool PhysicsWorld::inside_solid(Vec3 p) {
  sync();
  const float key[3] = {p.x, p.y, p.z};
  InsideMemo& memo = inside_memo_[static_cast<size_t>(bits_hash(key) % inside_memo_.size())];
  if (memo.version == solids_version_ && std::memcmp(memo.key, key, sizeof(key)) == 0) return memo.inside;
  memo.version = solids_version_;
  std::memcpy(memo.key, key, sizeof(key));
  memo.inside = inside_solid_uncached(p);
  return memo.inside;
}

bool PhysicsWorld::inside_solid_uncached(Vec3 p) {
  auto inside = [&](uint32_t solid) {
    const Bounds& b = grid_.bounds[solid];
    return p.x > b.min.x && p.x < b.max.x && p.y > b.min.y && p.y < b.max.y && p.z > b.min.z && p.z < b.max.z &&
           Object::is_alive_id(proxies_[static_cast<size_t>(grid_.proxy[solid])].id);
  };
  if (grid_.version != solids_version_) build_solid_grid();
  // A box strictly holding the point lies in the point's cell.
  if (gather_solids(p.x, p.x, p.z, p.z)) return std::any_of(grid_.candidates.begin(), grid_.candidates.end(), inside);
  for (uint32_t solid = 0; solid < grid_.proxy.size(); ++solid)
    if (inside(solid)) return true;
  return false;
}

// [SECTION] Broad phase of the solid queries -----------------------------------------------------

namespace {

// Cells of the solids' grid, metres on a side: a camera's sweep of a few metres covers a few
// cells, a wall or a car one to a handful. A larger scene gets larger cells, so the grid stays
// small; a solid covering more cells than kMaxCellsPerSolid is tested by every query instead.
constexpr double kSolidCell = 2.0;
constexpr double kMaxSolidCellsPerAxis = 128;
constexpr long kMaxCellsPerSolid = 32;
// A query covering more cells than this tests every solid in order instead.
constexpr long kMaxCellsPerQuery = 256;

bool finite_on_ground(const Bounds& b) {
  return std::isfinite(b.min.x) && std::isfinite(b.max.x) && std::isfinite(b.min.z) && std::isfinite(b.max.z);
}

}  // namespace

// The cell of a ground coordinate, clamped into the grid. Monotonic, so a box reaching an area
// shares a cell with it, however the two were rounded.
int PhysicsWorld::SolidGrid::cell(double v, double origin, int count) const {
  const double c = (v - origin) * inv_cell;
  return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(count - 1)));
}

PhysicsWorld::SolidGrid::Span PhysicsWorld::SolidGrid::span_of(const Bounds& b) const {
  constexpr Span none{0, -1, 0, -1};
  if (nx == 0 || !finite_on_ground(b)) return none;
  const Span s{cell(b.min.x, origin_x, nx), cell(b.max.x, origin_x, nx), cell(b.min.z, origin_z, nz),
               cell(b.max.z, origin_z, nz)};
  return static_cast<long>(s.x1 - s.x0 + 1) * (s.z1 - s.z0 + 1) > kMaxCellsPerSolid ? none : s;
}

bool PhysicsWorld::SolidGrid::move_within_cells(uint32_t solid, const Bounds& b) {
  if (solid >= bounds.size() || !(span_of(b) == spans[solid])) return false;
  bounds[solid] = b;
  return true;
}

void PhysicsWorld::build_solid_grid() {
  SolidGrid& g = grid_;
  g.version = solids_version_;
  const size_t n = solids_.size();
  g.proxy.assign(solids_.begin(), solids_.end());
  g.bounds.resize(n);
  g.spans.resize(n);
  double x0 = std::numeric_limits<double>::infinity(), z0 = x0, x1 = -x0, z1 = -x0;
  for (size_t i = 0; i < n; ++i) {
    const Bounds& b = g.bounds[i] = proxies_[static_cast<size_t>(solids_[i])].bounds;
    if (!finite_on_ground(b)) continue;
    x0 = std::min(x0, double{b.min.x});
    x1 = std::max(x1, double{b.max.x});
    z0 = std::min(z0, double{b.min.z});
    z1 = std::max(z1, double{b.max.z});
  }
  g.everywhere.clear();
  g.seen.assign(n, 0);
  g.stamp = 0;
  std::fill(std::begin(g.gathered), std::end(g.gathered), -2);  // no cell: nothing gathered from this grid yet
  g.nx = g.nz = 0;
  if (x0 <= x1 && z0 <= z1) {
    const double cell = std::max({kSolidCell, (x1 - x0) / kMaxSolidCellsPerAxis, (z1 - z0) / kMaxSolidCellsPerAxis});
    g.origin_x = x0;
    g.origin_z = z0;
    g.inv_cell = 1 / cell;
    g.nx = static_cast<int>((x1 - x0) * g.inv_cell) + 1;
    g.nz = static_cast<int>((z1 - z0) * g.inv_cell) + 1;
  }
  g.cell_start.assign(static_cast<size_t>(g.nx) * static_cast<size_t>(g.nz) + 1, 0);
  for (uint32_t i = 0; i < n; ++i) {
    proxies_[static_cast<size_t>(solids_[i])].solid_slot = i;
    SolidGrid::Span& s = g.spans[i] = g.span_of(g.bounds[i]);
    if (s.x1 < s.x0) {
      g.everywhere.push_back(i);
      continue;
    }
    for (int x = s.x0; x <= s.x1; ++x)
      for (int z = s.z0; z <= s.z1; ++z) ++g.cell_start[static_cast<size_t>(x) * static_cast<size_t>(g.nz) + z + 1];
  }
  for (size_t c = 1; c < g.cell_start.size(); ++c) g.cell_start[c] += g.cell_start[c - 1];
  g.items.resize(g.cell_start.back());
  g.fill.assign(g.cell_start.begin(), g.cell_start.end() - 1);
  for (uint32_t i = 0; i < n; ++i) {
    const SolidGrid::Span& s = g.spans[i];
    for (int x = s.x0; x <= s.x1; ++x)
      for (int z = s.z0; z <= s.z1; ++z) g.items[g.fill[static_cast<size_t>(x) * static_cast<size_t>(g.nz) + z]++] = i;
  }
}

// Gathers into grid_.candidates every solid whose ground bounds may reach [x0, x1] x [z0, z1],
// once each. False when the area is too wide or not finite: the caller then tests every solid.
bool PhysicsWorld::gather_solids(double x0, double x1, double z0, double z1) {
  SolidGrid& g = grid_;
  if (!(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(z0) && std::isfinite(z1))) return false;
  int cx0 = 0, cx1 = -1, cz0 = 0, cz1 = -1;
  if (g.nx > 0) {
    cx0 = g.cell(x0, g.origin_x, g.nx);
    cx1 = g.cell(x1, g.origin_x, g.nx);
    cz0 = g.cell(z0, g.origin_z, g.nz);
    cz1 = g.cell(z1, g.origin_z, g.nz);
    if (static_cast<long>(cx1 - cx0 + 1) * (cz1 - cz0 + 1) > kMaxCellsPerQuery) return false;
  }
  // The sight lines to a person's feet, middle and head cover the same cells: gathered once.
  if (cx0 == g.gathered[0] && cx1 == g.gathered[1] && cz0 == g.gathered[2] && cz1 == g.gathered[3]) return true;
  g.gathered[0] = cx0;
  g.gathered[1] = cx1;
  g.gathered[2] = cz0;
  g.gathered[3] = cz1;
  g.candidates.clear();
  if (++g.stamp == 0) {
    std::fill(g.seen.begin(), g.seen.end(), 0);
    g.stamp = 1;
  }
  for (int x = cx0; x <= cx1; ++x) {
    // A row's cells are next to each other in items.
    const size_t row = static_cast<size_t>(x) * static_cast<size_t>(g.nz);
    const uint32_t first = g.cell_start[row + static_cast<size_t>(cz0)],
                   last = g.cell_start[row + static_cast<size_t>(cz1) + 1];
    for (uint32_t k = first; k < last; ++k) {
      const uint32_t solid = g.items[k];
      if (g.seen[solid] == g.stamp) continue;
      g.seen[solid] = g.stamp;
      g.candidates.push_back(solid);
    }
  }
  g.candidates.insert(g.candidates.end(), g.everywhere.begin(), g.everywhere.end());
  return true;
}

void BoxCollider::on_attached() {
  engine().physics().add(this);
}

void BoxCollider::changed() {
  if (object()) engine().physics().touch(this);
}

void Rigidbody::on_attached() {
  engine().physics().touch_subtree(object());
}

}  // namespace platform

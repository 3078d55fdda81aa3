// Scene objects: hierarchy, poses, activation and components.
#include "platform/core/scene_object.h"

#include <algorithm>
#include <charconv>

#include "platform/core/behaviour.h"
#include "platform/core/engine.h"

namespace platform {

namespace {

// The number of a "#N" path segment (digits already checked). An index too big for size_t is
// simply no child, not an exception.
bool parse_index(const std::string& segment, size_t& out) {
  auto [end, ec] = std::from_chars(segment.data() + 1, segment.data() + segment.size(), out);
  return ec == std::errc() && end == segment.data() + segment.size();
}

}  // namespace

// [SECTION] Component -------------------------------------------------------------------------

Engine& Component::engine() const {
  assert(object_ && "component is not attached to an object");
  return object_->engine();
}

// The flag is stored before the engine or on_enabled_changed is called, so a hook that reads it
// sees the new state. Behaviours are passed to the engine only while their object is active in the
// hierarchy.
void Component::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (object_) object_->engine().structure_changed();
  if (auto* b = dynamic_cast<Behaviour*>(this)) {
    if (object_ && object_->active_in_hierarchy()) {
      if (enabled)
        object_->engine().enable_behaviour(b);
      else
        object_->engine().disable_behaviour(b);
    }
  }
  on_enabled_changed();
}

bool Component::is_active_and_enabled() const {
  return enabled_ && object_ && object_->active_in_hierarchy();
}

// [SECTION] SceneObject -----------------------------------------------------------------------

SceneObject::SceneObject(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

// Works top down: the parent's combined flag must be right before a child reads it. Under an
// inactive parent, a child whose own flag is true still gets false.
void SceneObject::refresh_activity() {
  bool now = active_ && (!parent_ || parent_->active_in_hierarchy_);
  if (now == active_in_hierarchy_) return;  // everything below already agrees with this object
  active_in_hierarchy_ = now;
  for (SceneObject* c : children_) c->refresh_activity();
}

void SceneObject::set_active(bool active) {
  if (active_ == active) return;
  engine_->structure_changed();
  bool was = active_in_hierarchy();
  active_ = active;
  refresh_activity();
  bool now = active_in_hierarchy();
  // Under an inactive parent the own flag can flip while the combined one stays false; nothing
  // below changed state then, so no hooks run.
  if (was == now) return;
  if (now)
    engine_->activate_subtree(this);
  else
    engine_->deactivate_subtree(this);
}

int SceneObject::sibling_index() const {
  const std::vector<SceneObject*>* list = nullptr;
  if (parent_)
    list = &parent_->children_;
  else if (scene_)
    list = &scene_->roots;
  // An object with neither parent nor scene also gives 0, so 0 alone does not prove that it is
  // first in a list.
  if (!list) return 0;
  auto it = std::find(list->begin(), list->end(), this);
  return it == list->end() ? 0 : static_cast<int>(it - list->begin());
}

void SceneObject::set_sibling_index(int index) {
  engine_->structure_changed();
  std::vector<SceneObject*>* list = nullptr;
  if (parent_)
    list = &parent_->children_;
  else if (scene_)
    list = &scene_->roots;
  if (!list) return;
  auto it = std::find(list->begin(), list->end(), this);
  if (it == list->end()) return;
  // The index counts positions after this removal: in A, B, C, moving A to 2 leaves B, C and
  // inserts at 2, giving B, C, A. Larger values are cut to the end, which set_as_last_sibling
  // relies on, and negative ones go to the front.
  list->erase(it);
  size_t i = index < 0 ? 0 : std::min(static_cast<size_t>(index), list->size());
  list->insert(list->begin() + static_cast<long>(i), this);
}

void SceneObject::detach_child(SceneObject* c) {
  auto it = std::find(children_.begin(), children_.end(), c);
  if (it != children_.end()) children_.erase(it);
}

void SceneObject::pose_changed() {
  if (world_stale_) return;  // everything below is stale already and its followers were told
  // Set before the callbacks, so a component that reads the world pose from on_pose_changed
  // triggers a recompute instead of getting the old cached value.
  world_stale_ = true;
  for (auto& c : components_)
    if (c->follows_pose_) c->on_pose_changed();
  for (SceneObject* ch : children_) ch->pose_changed();
}

void SceneObject::update_world() const {
  if (!world_stale_) return;
  if (!parent_) {
    world_position_ = local_position_;
    world_rotation_ = local_rotation_;
    world_scale_ = local_scale_;
  } else {
    // The recursion climbs to the nearest clean ancestor or the root, then fills the caches on the
    // way down.
    parent_->update_world();
    if (parent_->world_plain_) {
      // Identity times q is q, and one times s is s: only the rotation's normalising remains.
      world_scale_ = local_scale_;
      world_rotation_ = local_rotation_.is_identity() ? local_rotation_ : local_rotation_.normalized();
      world_position_ = parent_->world_position_ + local_position_;
    } else {
      // The parent's scale applies first, then its rotation, then its position. With an unrotated
      // parent at x = 10 and scale 2, a child at local x = 3 lands at 10 + 2 * 3 = 16.
      world_scale_ = platform::scale(parent_->world_scale_, local_scale_);
      world_rotation_ = (parent_->world_rotation_ * local_rotation_).normalized();
      world_position_ =
          parent_->world_position_ + parent_->world_rotation_ * platform::scale(parent_->world_scale_, local_position_);
    }
  }
  world_plain_ = world_rotation_.is_identity() && world_scale_ == Vec3{1, 1, 1};
  world_stale_ = false;
}

void SceneObject::set_parent(SceneObject* new_parent, bool keep_world) {
  if (new_parent == parent_) return;
  engine_->structure_changed();
  assert(!(new_parent && new_parent->is_descendant_of(this)) && "cannot parent an object under its own descendant");
  // World pose and activity derive from the parent chain, so they must be read before the links
  // change; afterwards the old values are gone.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossy_scale();
  bool was_active = active_in_hierarchy();
  if (parent_) {
    parent_->detach_child(this);
  } else if (scene_) {
    auto& roots = scene_->roots;
    roots.erase(std::remove(roots.begin(), roots.end(), this), roots.end());
  }
  parent_ = new_parent;
  if (parent_) {
    parent_->children_.push_back(this);
    scene_ = parent_->scene_;
  } else if (scene_) {
    // A detached object becomes the last root of the scene it already belongs to.
    scene_->roots.push_back(this);
  }
  refresh_activity();
  pose_changed();
  if (keep_world) {
    set_position(wp);
    set_rotation(wr);
    Vec3 ps = parent_ ? parent_->lossy_scale() : Vec3{1, 1, 1};
    // Dividing by the new parent's scale undoes what update_world multiplies in: world scale 6
    // under a parent of 2 gives local 3. An axis where the parent's scale is 0 keeps the world
    // value, as nothing can be divided there.
    local_scale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z};
    pose_changed();
  }
  bool now_active = active_in_hierarchy();
  // Hooks come last, when lists, flags and pose already describe the new place in the hierarchy.
  if (was_active != now_active) {
    if (now_active)
      engine_->activate_subtree(this);
    else
      engine_->deactivate_subtree(this);
  }
}

bool SceneObject::is_descendant_of(const SceneObject* other) const {
  for (const SceneObject* o = parent_; o; o = o->parent_)
    if (o == other) return true;
  return false;
}

// Walks one segment at a time from this object, skipping empty and "." segments, so "A//./#1"
// means the second child of A. "#" followed only by digits is always an index, never a name. Among
// children with the same name the first in sibling order wins.
SceneObject* SceneObject::find_child(const std::string& path) const {
  const SceneObject* cur = this;
  size_t start = 0;
  if (path.empty() || path == ".") return const_cast<SceneObject*>(this);
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!part.empty() && part != ".") {
      SceneObject* next = nullptr;
      if (part[0] == '#' && part.size() > 1 &&
          std::all_of(part.begin() + 1, part.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
        size_t idx = 0;
        if (parse_index(part, idx)) next = cur->child(idx);
      } else {
        for (SceneObject* c : cur->children_)
          if (c->name_ == part) {
            next = c;
            break;
          }
      }
      if (!next) return nullptr;
      cur = next;
    }
    if (slash == std::string::npos) break;
    // After a trailing slash, start equals the path's size; substr then yields an empty segment,
    // which is skipped, and the loop ends.
    start = slash + 1;
  }
  return const_cast<SceneObject*>(cur);
}

// Built from names alone, so siblings that share a name share a path, and a look-up by it finds
// the first of them.
std::string SceneObject::path() const {
  if (!parent_) return name_;
  return parent_->path() + "/" + name_;
}

void SceneObject::set_position(Vec3 p) {
  local_position_ = parent_ ? parent_->inverse_transform_point(p) : p;
  pose_changed();
}

void SceneObject::set_rotation(Quat q) {
  // World rotation is parent times local, so the local one is the parent's inverse times the
  // target: 90 degrees under a parent at 30 about the same axis gives 60.
  local_rotation_ = parent_ ? (parent_->rotation().inverse() * q).normalized() : q.normalized();
  pose_changed();
}

Vec3 SceneObject::transform_point(Vec3 local) const {
  return position() + rotation() * platform::scale(lossy_scale(), local);
}

// Undoes transform_point in reverse order: position, rotation, then scale. On an axis with scale 0
// the original coordinate cannot be recovered, so the undivided value is returned.
Vec3 SceneObject::inverse_transform_point(Vec3 world) const {
  update_world();
  if (world_plain_) return world - world_position_;
  Vec3 l = world_rotation_.inverse() * (world - world_position_);
  Vec3 s = world_scale_;
  return {s.x != 0 ? l.x / s.x : l.x, s.y != 0 ? l.y / s.y : l.y, s.z != 0 ? l.z / s.z : l.z};
}

void SceneObject::translate(Vec3 delta, Space space) {
  if (space == Space::Self) delta = rotation() * delta;
  set_position(position() + delta);
}

void SceneObject::rotate(Vec3 euler_degrees, Space space) {
  Quat r = Quat::euler(euler_degrees);
  if (space == Space::Self) {
    // Multiplying on the right turns about the object's own axes; the World branch multiplies on
    // the left of the world rotation, turning about the world's axes.
    local_rotation_ = (local_rotation_ * r).normalized();
    pose_changed();
  } else
    set_rotation((r * rotation()).normalized());
}

void SceneObject::look_at(Vec3 world_point, Vec3 up) {
  set_rotation(Quat::look_rotation(world_point - position(), up));
}

Component* SceneObject::get_component(const TypeInfo& type) const {
  for (auto& c : components_)
    if (c->is_alive() && c->cached_type().is_a(type)) return c.get();
  return nullptr;
}

Component* SceneObject::get_component(const std::string& type_name) const {
  const TypeInfo* t = TypeRegistry::find(type_name);
  return t ? get_component(*t) : nullptr;
}

Component* SceneObject::add_component(const TypeInfo& type) {
  if (!type.create) return nullptr;
  auto c = type.create();
  Component* raw = c.get();
  attach(std::move(c));
  return raw;
}

void SceneObject::attach(std::unique_ptr<Component> c) {
  // The back pointer and the list entry are in place before the engine is told, so code it runs
  // from there can reach the object and find the component.
  c->object_ = this;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  engine_->on_component_attached(raw);
}

SceneObject* find_path_from_roots(const std::vector<SceneObject*>& roots, const std::string& path) {
  size_t slash = path.find('/');
  std::string first = path.substr(0, slash);
  // "Canvas" and "Canvas/" both leave the rest empty and return the root itself. Unlike in
  // find_child, an empty first segment is not skipped: "/A" looks for a root with an empty name.
  std::string rest = slash == std::string::npos ? "" : path.substr(slash + 1);
  SceneObject* root = nullptr;
  if (first.size() > 1 && first[0] == '#' && std::all_of(first.begin() + 1, first.end(), ::isdigit)) {
    size_t i = 0;
    if (parse_index(first, i) && i < roots.size()) root = roots[i];
  } else {
    for (SceneObject* r : roots)
      if (r->name() == first) {
        root = r;
        break;
      }
  }
  if (!root) return nullptr;
  return rest.empty() ? root : root->find_child(rest);
}

}  // namespace platform

// A named object of a loaded scene: tag, active flag, pose, parent and ordered children,
// with components and behaviours attached.
#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace platform {

class Engine;
struct Scene;

enum class Space { Self, World };

// A component cast by the type the look-up names: the answer per concrete type is kept in its
// TypeInfo, so only the first look-up of a type pair pays for a dynamic_cast.
template <class T>
T* component_cast(Component* c) {
  if constexpr (std::is_same_v<T, Component>) {
    return c;
  } else if constexpr (requires(Component * p) { static_cast<T*>(p); }) {
    static const size_t slot = new_cast_slot();
    const TypeInfo& type = c->cached_type();
    signed char known = slot < type.cast_memo.size() ? type.cast_memo[slot] : -1;
    if (known < 0) known = remember_cast(type, slot, dynamic_cast<T*>(c) != nullptr);
    return known ? static_cast<T*>(c) : nullptr;
  } else {
    return dynamic_cast<T*>(c);
  }
}

class SceneObject : public Object {
 public:
  SceneObject(Engine& engine, std::string name);
  ~SceneObject() override;

  Engine& engine() const { return *engine_; }
  Scene* scene() const { return scene_; }

  const std::string& name() const { return name_; }
  void set_name(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string t) { tag_ = std::move(t); }
  bool compare_tag(const std::string& t) const { return tag_ == t; }

  // Own flag, and the flag combined with every ancestor's (kept up to date by every change of a
  // flag or a parent, so reading it costs the same at any depth).
  bool active_self() const { return active_; }
  bool active_in_hierarchy() const { return active_in_hierarchy_; }
  // Behaviours below that change state get awake (first time), on_enable or on_disable.
  void set_active(bool active);

  // Hierarchy.
  SceneObject* parent() const { return parent_; }
  size_t child_count() const { return children_.size(); }
  SceneObject* child(size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
  const std::vector<SceneObject*>& children() const { return children_; }
  int sibling_index() const;
  void set_sibling_index(int index);
  void set_as_last_sibling() { set_sibling_index(static_cast<int>(1u << 30)); }
  // Re-parents; with keep_world the world pose stays as it is. nullptr detaches to the root.
  void set_parent(SceneObject* new_parent, bool keep_world = true);
  // Path below this object: names and "#i" child indices separated by "/". nullptr if absent.
  SceneObject* find_child(const std::string& path) const;
  // Path from the root of its scene, as the scene file and the runner write it.
  std::string path() const;
  bool is_descendant_of(const SceneObject* other) const;

  // Pose. Local values are relative to the parent; world values are derived, cached, and
  // recomputed on the first read after a change to this object or an ancestor.
  Vec3 local_position() const { return local_position_; }
  void set_local_position(Vec3 p) {
    local_position_ = p;
    pose_changed();
  }
  Quat local_rotation() const { return local_rotation_; }
  void set_local_rotation(Quat q) {
    local_rotation_ = q.normalized();
    pose_changed();
  }
  Vec3 local_scale() const { return local_scale_; }
  void set_local_scale(Vec3 s) {
    local_scale_ = s;
    pose_changed();
  }
  Vec3 local_euler_angles() const { return local_rotation_.euler_angles(); }
  void set_local_euler_angles(Vec3 e) {
    local_rotation_ = Quat::euler(e);
    pose_changed();
  }

  Vec3 position() const {
    update_world();
    return world_position_;
  }
  void set_position(Vec3 p);
  Quat rotation() const {
    update_world();
    return world_rotation_;
  }
  void set_rotation(Quat q);
  Vec3 euler_angles() const { return rotation().euler_angles(); }
  void set_euler_angles(Vec3 e) { set_rotation(Quat::euler(e)); }
  Vec3 lossy_scale() const {
    update_world();
    return world_scale_;
  }

  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }
  // Moves along this object's own axes (Self) or the world's.
  void translate(Vec3 delta, Space space = Space::Self);
  void rotate(Vec3 euler_degrees, Space space = Space::Self);
  void look_at(Vec3 world_point, Vec3 up = Vec3::up());
  Vec3 transform_point(Vec3 local) const;
  Vec3 inverse_transform_point(Vec3 world) const;
  Vec3 transform_direction(Vec3 local) const { return rotation() * local; }

  // Components.
  template <class T>
  T* get_component() const {
    for (auto& c : components_)
      if (auto* t = component_cast<T>(c.get()); t && t->is_alive()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> get_components() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = component_cast<T>(c.get()); t && t->is_alive()) out.push_back(t);
    return out;
  }
  // This object first, then its descendants depth first.
  template <class T>
  T* get_component_in_children(bool include_inactive = false) const {
    if (!include_inactive && !active_in_hierarchy()) return nullptr;
    if (T* t = get_component<T>()) return t;
    for (SceneObject* c : children_)
      if (T* t = c->get_component_in_children<T>(include_inactive)) return t;
    return nullptr;
  }
  template <class T>
  void get_components_in_children(std::vector<T*>& out, bool include_inactive = false) const {
    // Below an inactive object nothing is active in the hierarchy either.
    if (!include_inactive && !active_in_hierarchy()) return;
    for (auto& c : components_)
      if (auto* t = component_cast<T>(c.get()); t && t->is_alive()) out.push_back(t);
    for (SceneObject* c : children_) c->get_components_in_children<T>(out, include_inactive);
  }
  template <class T>
  T* get_component_in_parent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (T* t = o->get_component<T>()) return t;
    return nullptr;
  }
  Component* get_component(const TypeInfo& type) const;
  Component* get_component(const std::string& type_name) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Attaches a new component. Behaviours get awake/on_enable at once when the object is active
  // (and the scene is running); their start comes before their first update.
  template <class T>
  T* add_component() {
    auto c = std::make_unique<T>();
    T* raw = c.get();
    attach(std::move(c));
    return raw;
  }
  Component* add_component(const TypeInfo& type);

  // Survives scene loads (only meaningful on a root object; a child is detached first).
  bool survives_scene_loads() const { return survives_; }

 private:
  friend class Engine;
  friend struct SceneLoader;
  friend class SceneBuilderAccess;
  void attach(std::unique_ptr<Component> c);
  void detach_child(SceneObject* c);
  // After any change of the local pose or the parent: marks the world pose stale here and below
  // and tells the components that follow poses (colliders) that theirs moved.
  void pose_changed();
  void update_world() const;
  // After a change of the own flag or the parent: recomputes the combined flag here and below,
  // before any hook runs, so a hook sees the same activity the ancestor walk would give.
  void refresh_activity();

  Engine* engine_;
  Scene* scene_ = nullptr;
  std::string name_;
  std::string tag_ = "Untagged";
  bool active_ = true;
  bool active_in_hierarchy_ = true;
  bool survives_ = false;
  bool destroy_pending_ = false;
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Vec3 local_position_{};
  Quat local_rotation_{};
  Vec3 local_scale_{1, 1, 1};
  // The world pose as of the last read. A clean object always has a clean parent chain, so
  // marking stale stops at the first object that already is.
  mutable Vec3 world_position_{};
  mutable Quat world_rotation_{};
  mutable Vec3 world_scale_{1, 1, 1};
  mutable bool world_stale_ = true;
  // The world rotation is the identity and the world scale one (most of a scene: props, zones and
  // whole chains of them), so the world pose of a child is a sum and a world point's local one a
  // difference: the same values as the full formulas, without the quaternion products.
  mutable bool world_plain_ = true;
  // The description this object was built from, for copies of live objects: a pointer into the scene or
  // template document it came from, which it keeps alive (never a copy of its own subtree).
  std::shared_ptr<const nlohmann::json> source_;
  std::shared_ptr<const std::string> source_file_;
};

// A path whose first segment names a root ("Canvas/Pause") or indexes one ("#2/#0"); nullptr when
// nothing is there. The one rule for scene files, the engine's look-ups and the runner.
SceneObject* find_path_from_roots(const std::vector<SceneObject*>& roots, const std::string& path);

}  // namespace platform

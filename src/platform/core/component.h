// Base of everything attached to a scene object: engine components and game behaviours.
#pragma once
#include <string>

#include "platform/core/reflection.h"

namespace platform {

class Engine;
class SceneObject;

class Component : public Object {
 public:
  ~Component() override = default;
  virtual const TypeInfo& type() const = 0;
  // type(), kept from the first ask: look-ups by type read it many times a frame.
  const TypeInfo& cached_type() const {
    if (!type_) type_ = &type();
    return *type_;
  }

  SceneObject* object() const { return object_; }
  Engine& engine() const;
  bool enabled() const { return enabled_; }
  // Behaviours get on_enable / on_disable when this changes their effective state.
  void set_enabled(bool enabled);
  // Enabled and on an object that is active in the hierarchy.
  bool is_active_and_enabled() const;

 protected:
  // Engine components react to their own enable changes (colliders end contacts, etc.).
  virtual void on_enabled_changed() {}
  // Called once when the component joins the engine's lists (colliders register with physics).
  virtual void on_attached() {}
  // Called once, the first time the component is on an active object (play-on-awake).
  virtual void on_first_activation() {}
  // For components constructed with follows_pose(): the object's world pose changed (itself or
  // an ancestor moved, or it was re-parented), or its activity in the hierarchy may have (also
  // called just before the component is destroyed).
  virtual void on_pose_changed() {}
  virtual void on_activity_changed() {}
  // Call in the constructor to get the two hooks above.
  void follows_pose() { follows_pose_ = true; }

 private:
  friend class SceneObject;
  friend class Engine;
  friend struct SceneLoader;
  friend class SceneBuilderAccess;
  SceneObject* object_ = nullptr;
  mutable const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool first_activation_done_ = false;  // play-on-awake handled
  bool follows_pose_ = false;
};

}  // namespace platform

// Declares a component or behaviour type for reflection. Put it first in the class body, then
// write `static void reflect(platform::TypeBuilder<Class>& t)` in the source file.
#define TORVANE_TYPE(Class)                               \
 public:                                                  \
  static const ::platform::TypeInfo& static_type();       \
  const ::platform::TypeInfo& type() const override {     \
    return static_type();                                 \
  }                                                       \
  static void reflect(::platform::TypeBuilder<Class>& t); \
                                                          \
 private:

// In the source file: builds the type info and registers the type by its class name.
#define TORVANE_REGISTER(Class)                                                         \
  const ::platform::TypeInfo& Class::static_type() {                                    \
    static const ::platform::TypeInfo info = ::platform::make_type_info<Class>(#Class); \
    return info;                                                                        \
  }                                                                                     \
  [[maybe_unused]] static const bool torvane_registered_##Class = ::platform::TypeRegistry::add(&Class::static_type());

// Same, under a scene-file name that differs from the C++ class name (UIImage is "Image").
#define TORVANE_REGISTER_AS(Class, Name)                                              \
  const ::platform::TypeInfo& Class::static_type() {                                  \
    static const ::platform::TypeInfo info = ::platform::make_type_info<Class>(Name); \
    return info;                                                                      \
  }                                                                                   \
  [[maybe_unused]] static const bool torvane_registered_##Class = ::platform::TypeRegistry::add(&Class::static_type());

// Reflection for behaviours and components: editor fields and named operations, declared once and
// used by the scene loader, scheduled calls, event bindings, the runner's look-ups and state dumps.
#pragma once
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/object.h"

namespace platform {

class Component;
class SceneObject;
struct TimelineAsset;
struct Sprite;

// The one argument a named operation may take.
using Arg = std::variant<std::monostate, int, bool, float, std::string, SceneObject*>;
enum class ArgKind { None, Int, Bool, Float, Text, Object };
const char* arg_kind_name(ArgKind k);
// Reads an argument of the given kind from JSON or from script text; false with a reason on mismatch.
bool arg_from_json(ArgKind kind, const nlohmann::json& j, Arg& out, std::string& error);

// What the loader and the runner give the field setters to turn paths and names into objects.
class RefResolver {
 public:
  virtual ~RefResolver() = default;
  // A path from the scene root ("Canvas/Pause", "#2/#0"), or whatever the resolver accepts.
  virtual SceneObject* resolve_object(const std::string& path, std::string& error) = 0;
  virtual std::shared_ptr<const TimelineAsset> resolve_timeline(const std::string& name, std::string& error) = 0;
  virtual std::shared_ptr<const Sprite> resolve_sprite(const std::string& name, std::string& error) = 0;
};

struct FieldInfo {
  std::string name;
  std::string type_name;  // for messages and dumps: "int", "GameObject[]", ...
  // Sets the field from JSON; false with a reason when the value does not fit.
  std::function<bool(Component*, const nlohmann::json&, RefResolver&, std::string&)> set;
  std::function<nlohmann::json(const Component*)> get;
  // For object and component references: the referenced object (or element i), for runner targets.
  std::function<SceneObject*(const Component*, int index)> object_at;
};

struct OpInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::string arg_type;  // component type name for ArgKind::Object taking a component
  std::function<void(Component*, const Arg&)> call;
};

enum HookFlags : unsigned {
  kHookUpdate = 1u << 0,
  kHookLateUpdate = 1u << 1,
  kHookFixedUpdate = 1u << 2,
  kHookGui = 1u << 3,
  kHookFocus = 1u << 4,
  kHookTrigger = 1u << 5,
};

struct TypeInfo {
  std::string name;
  const TypeInfo* base = nullptr;
  bool is_behaviour = false;
  unsigned hooks = 0;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;

  const FieldInfo* find_field(const std::string& n) const;
  // The first operation of that name; with `kind`, the overload taking that argument kind.
  const OpInfo* find_op(const std::string& n) const;
  const OpInfo* find_op(const std::string& n, ArgKind kind) const;
  bool is_a(const TypeInfo& other) const;
  std::vector<const FieldInfo*> all_fields() const;  // base fields first

  // Whether this type converts to the C++ type behind each cast slot (-1: not asked yet), so
  // component look-ups by type run one dynamic_cast per type pair instead of one per look-up.
  mutable std::vector<signed char> cast_memo;
};

// One slot in TypeInfo::cast_memo per C++ type that components are looked up by.
size_t new_cast_slot();
// Keeps the answer for a type and slot in its cast_memo, and returns it (1 or 0).
signed char remember_cast(const TypeInfo& type, size_t slot, bool converts);

class TypeRegistry {
 public:
  static bool add(const TypeInfo* info);
  static const TypeInfo* find(const std::string& name);
  static std::vector<const TypeInfo*> all();
};

// A list of bound operations (button clicks, timeline signals, enable/disable events), plus
// listeners added at run time. Persistent bindings are checked when the scene loads.
struct EventBinding {
  Ref<SceneObject> target;
  std::string type;
  std::string op;
  Arg arg;
};

class EventList {
 public:
  void invoke() const;
  void add_listener(std::function<void()> f) { listeners_.push_back(std::move(f)); }
  // Removes the run-time listeners only; bindings made in the scene stay.
  void remove_all_listeners() { listeners_.clear(); }
  size_t listener_count() const { return listeners_.size(); }
  bool empty() const { return bindings.empty() && listeners_.empty(); }

  std::vector<EventBinding> bindings;
  bool is_set = false;  // the scene gave this list (even an empty one)

 private:
  std::vector<std::function<void()>> listeners_;
};

// Parses one binding {"target": path, "type": "Class", "op": "Name", "arg": value} and checks
// that the target carries a component of that type with that operation.
bool parse_event_binding(const nlohmann::json& j, RefResolver& r, EventBinding& out, std::string& error);
nlohmann::json event_binding_to_json(const EventBinding& b);

// Calls a named operation on a component; false (and a reason) when the type has no such operation
// or the argument does not fit. The call itself never throws out of here.
bool call_op(Component* c, const std::string& op, const Arg& arg, std::string* error = nullptr);

}  // namespace platform

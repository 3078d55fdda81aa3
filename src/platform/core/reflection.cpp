// Type registry, event lists and named-operation calls.
#include "platform/core/reflection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/core/type_builder.h"

namespace platform {

const char* arg_kind_name(ArgKind k) {
  switch (k) {
    case ArgKind::None:
      return "none";
    case ArgKind::Int:
      return "int";
    case ArgKind::Bool:
      return "bool";
    case ArgKind::Float:
      return "float";
    case ArgKind::Text:
      return "text";
    case ArgKind::Object:
      return "object";
  }
  return "?";
}

// Writes out only on success and error only on failure. Numbers and booleans are also accepted as
// strings, so "12" passes for Int; a caller that must tell 12 from "12" has to check the JSON kind
// first, as parse_event_binding does.
bool arg_from_json(ArgKind kind, const nlohmann::json& j, Arg& out, std::string& error) {
  switch (kind) {
    case ArgKind::None:
      out = std::monostate{};
      return true;
    case ArgKind::Int:
      // Only values an int holds: a larger one would be cut to something else.
      if (j.is_number_integer() &&
          (j.is_number_unsigned() ? j.get<uint64_t>() <= INT32_MAX
                                  : j.get<int64_t>() >= INT32_MIN && j.get<int64_t>() <= INT32_MAX)) {
        out = j.get<int>();
        return true;
      }
      if (j.is_string()) {
        try {
          size_t used = 0;
          int v = std::stoi(j.get<std::string>(), &used);
          // stoi stops at the first character it can't use, so "12abc" would pass as 12 without
          // this length check. Text with no digits or too large a number throws and ends in the
          // error below.
          if (used == j.get<std::string>().size()) {
            out = v;
            return true;
          }
        } catch (...) {
        }
      }
      error = "expected a whole number";
      return false;
    case ArgKind::Bool:
      if (j.is_boolean()) {
        out = j.get<bool>();
        return true;
      }
      if (j.is_string() && (j == "true" || j == "false")) {
        out = j == "true";
        return true;
      }
      error = "expected true or false";
      return false;
    case ArgKind::Float:
      if (j.is_number()) {
        // A double past the float range would be undefined to convert.
        if (!(std::fabs(j.get<double>()) <= std::numeric_limits<float>::max())) {
          // The test is a negated <= so that NaN, which fails every ordered comparison, is refused
          // along with the infinities.
          error = "number out of range";
          return false;
        }
        out = static_cast<float>(j.get<double>());
        return true;
      }
      if (j.is_string()) {
        try {
          size_t used = 0;
          float v = std::stof(j.get<std::string>(), &used);
          if (used == j.get<std::string>().size()) {
            out = v;
            return true;
          }
        } catch (...) {
        }
      }
      error = "expected a number";
      return false;
    case ArgKind::Text:
      if (j.is_string()) {
        out = j.get<std::string>();
        return true;
      }
      error = "expected a text";
      return false;
    case ArgKind::Object:
      // Turning a path into an object takes a RefResolver, which this function isn't given;
      // parse_event_binding handles this kind itself.
      error = "object arguments are resolved by the caller";
      return false;
  }
  return false;
}

// Searches from the type itself towards its bases, so a field declared in a derived type hides one
// of the same name further up. The pointer refers into the type's own list and stays valid only
// while that list is unchanged.
const FieldInfo* TypeInfo::find_field(const std::string& n) const {
  // Length and first letter before the rest: every field of every component of a scene asks.
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& f : t->fields)
      if (f.name.size() == n.size() && (n.empty() || f.name[0] == n[0]) && f.name == n) return &f;
  return nullptr;
}

// Finds the nearest operation of this name whatever its argument. That is enough to tell whether
// the name exists, but the overload to call has to come from the search by kind below.
const OpInfo* TypeInfo::find_op(const std::string& n) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& o : t->ops)
      if (o.name == n) return &o;
  return nullptr;
}

// The search goes on to the bases when a derived type has the name only with other argument kinds,
// so overloads spread over the chain are all reachable.
const OpInfo* TypeInfo::find_op(const std::string& n, ArgKind kind) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& o : t->ops)
      if (o.name == n && o.arg == kind) return &o;
  return nullptr;
}

size_t new_cast_slot() {
  static size_t next = 0;
  return next++;
}

// An entry holds -1 for not asked yet, 0 for no and 1 for yes. Growing fills with -1: storing slot
// 3 in a list of one entry leaves slots 1 and 2 still unasked.
signed char remember_cast(const TypeInfo& type, size_t slot, bool converts) {
  if (slot >= type.cast_memo.size()) type.cast_memo.resize(slot + 1, -1);
  return type.cast_memo[slot] = converts ? 1 : 0;
}

// Types are compared by address, so each type needs exactly one TypeInfo. A type counts as its own
// kind.
bool TypeInfo::is_a(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

// Fields of the root base come first and those of the type itself last. A name declared at two
// levels is listed twice.
std::vector<const FieldInfo*> TypeInfo::all_fields() const {
  std::vector<const TypeInfo*> chain;
  for (const TypeInfo* t = this; t; t = t->base) chain.insert(chain.begin(), t);
  std::vector<const FieldInfo*> out;
  for (auto* t : chain)
    for (auto& f : t->fields) out.push_back(&f);
  return out;
}

namespace {
// Looked up by name for every component a scene builds: hashed.
std::unordered_map<std::string, const TypeInfo*>& types() {
  // Built at the first call, so a static initialiser in another source file can register a type
  // whatever the initialisation order.
  static std::unordered_map<std::string, const TypeInfo*> m;
  return m;
}
}  // namespace

// Adding the same info again is harmless and returns false. Under a name already taken the first
// entry stays; the assert reports the clash only where asserts are compiled in.
bool TypeRegistry::add(const TypeInfo* info) {
  auto [it, inserted] = types().emplace(info->name, info);
  assert((inserted || it->second == info) && "two types registered under one name: rename one class");
  return inserted;
}

const TypeInfo* TypeRegistry::find(const std::string& name) {
  auto it = types().find(name);
  return it == types().end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::all() {
  std::vector<const TypeInfo*> out;
  for (auto& [n, t] : types()) out.push_back(t);
  // The hash map has no dependable order; sorting by name makes the list the same on every run.
  std::sort(out.begin(), out.end(), [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; });
  return out;
}

// Runs the bindings in order, then the listeners. A binding whose target or component is gone is
// skipped silently, and one whose call is refused is logged, so the ones after it still run.
void EventList::invoke() const {
  // Copies first: a handler may rebind this very list (the skip button does) or destroy objects.
  auto bindings_copy = bindings;
  auto listeners_copy = listeners_;
  for (auto& b : bindings_copy) {
    SceneObject* target = b.target.get();
    if (!target) continue;
    if (b.type == "GameObject") {  // the object itself: SetActive(bool)
      // Any argument other than a bool switches the object off; parse_event_binding lets only a
      // bool through.
      target->set_active(std::holds_alternative<bool>(b.arg) && std::get<bool>(b.arg));
      continue;
    }
    Component* c = target->get_component(b.type);
    if (!c) continue;
    std::string err;
    if (!call_op(c, b.op, b.arg, &err)) {
      if (Engine* e = Engine::current_or_null()) e->log().error("event binding " + b.type + "." + b.op + ": " + err);
    }
  }
  for (auto& f : listeners_copy) f();
}

// Checks the whole binding before touching out, so a failed parse leaves the caller's binding as
// it was. A wrong name is thus reported here and not first when the event fires.
bool parse_event_binding(const nlohmann::json& j, RefResolver& r, EventBinding& out, std::string& error) {
  if (!j.is_object()) {
    error = "a binding must be an object {target, type, op}";
    return false;
  }
  // Refusing unknown keys turns a misspelt "args" into an error; otherwise the argument would be
  // dropped unnoticed.
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() != "target" && it.key() != "type" && it.key() != "op" && it.key() != "arg") {
      error = "unknown key \"" + it.key() + "\" in binding";
      return false;
    }
  }
  if (!j.contains("target") || !j["target"].is_string() || !j.contains("type") || !j["type"].is_string() ||
      !j.contains("op") || !j["op"].is_string()) {
    error = "a binding needs text values for target, type and op";
    return false;
  }
  SceneObject* target = r.resolve_object(j["target"].get<std::string>(), error);
  if (!target) return false;
  std::string type = j["type"].get<std::string>();
  std::string op = j["op"].get<std::string>();
  if (type == "GameObject") {
    // Buttons and signals may switch an object on or off without a behaviour in between.
    if (op != "SetActive" || !j.contains("arg") || !j["arg"].is_boolean()) {
      error = "GameObject bindings are {\"op\": \"SetActive\", \"arg\": true|false}";
      return false;
    }
    out.target = target;
    out.type = type;
    out.op = op;
    out.arg = j["arg"].get<bool>();
    return true;
  }
  const TypeInfo* ti = TypeRegistry::find(type);
  if (!ti) {
    error = "unknown type \"" + type + "\"";
    return false;
  }
  // The component must be there already, although invoke() looks it up again by type name each
  // time.
  if (!target->get_component(*ti)) {
    error = "object \"" + j["target"].get<std::string>() + "\" has no " + type;
    return false;
  }
  const OpInfo* o = ti->find_op(op);
  if (!o) {
    error = type + " has no operation \"" + op + "\"";
    return false;
  }
  Arg arg;
  if (j.contains("arg")) {
    // Pick the overload that fits the argument's JSON kind.
    const OpInfo* chosen = nullptr;
    // The order decides between overloads. 5 goes to an int overload before a float one, while
    // 3000000000 doesn't fit an int and falls through to float. A string is tried as plain text
    // before it is resolved as an object.
    for (ArgKind k : {ArgKind::Bool, ArgKind::Int, ArgKind::Float, ArgKind::Text, ArgKind::Object}) {
      const OpInfo* cand = ti->find_op(op, k);
      if (!cand) continue;
      std::string e2;
      if (k == ArgKind::Object) {
        if (j["arg"].is_string()) {
          SceneObject* o2 = r.resolve_object(j["arg"].get<std::string>(), e2);
          if (o2) {
            arg = o2;
            chosen = cand;
            break;
          }
        }
        continue;
      }
      // arg_from_json would also take the string "5" as a number, so without this check an int
      // overload would win over the text one.
      if ((k == ArgKind::Int && !j["arg"].is_number_integer()) || (k == ArgKind::Bool && !j["arg"].is_boolean()) ||
          (k == ArgKind::Text && !j["arg"].is_string()) || (k == ArgKind::Float && !j["arg"].is_number()))
        continue;
      if (arg_from_json(k, j["arg"], arg, e2)) {
        chosen = cand;
        break;
      }
    }
    if (!chosen) {
      error = type + "." + op + " takes no argument of that kind";
      return false;
    }
  } else if (!ti->find_op(op, ArgKind::None)) {
    // The name exists, but no overload goes without an argument; the kind shown is that of the
    // nearest overload.
    error = type + "." + op + " needs an argument (" + arg_kind_name(o->arg) + ")";
    return false;
  }
  out.target = target;
  out.type = type;
  out.op = op;
  out.arg = arg;
  return true;
}

// Objects are written as their paths, and a target that is gone as an empty string. "arg" is left
// out when there is no argument or the object argument is null.
nlohmann::json event_binding_to_json(const EventBinding& b) {
  nlohmann::json j = {{"target", b.target ? b.target->path() : ""}, {"type", b.type}, {"op", b.op}};
  std::visit(
      [&](auto&& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, SceneObject*>) {
          if (v) j["arg"] = v->path();
        } else if constexpr (!std::is_same_v<V, std::monostate>) {
          j["arg"] = v;
        }
      },
      b.arg);
  return j;
}

// Returns false only when the component is gone or no overload fits; error may be null. The kind
// must match exactly: an int argument never reaches a float overload, which is why
// parse_event_binding stores the value already converted for the overload it chose.
bool call_op(Component* c, const std::string& op, const Arg& arg, std::string* error) {
  if (!c || !c->is_alive()) {
    if (error) *error = "target is gone";
    return false;
  }
  ArgKind kind = ArgKind::None;
  if (std::holds_alternative<int>(arg)) kind = ArgKind::Int;
  if (std::holds_alternative<bool>(arg)) kind = ArgKind::Bool;
  if (std::holds_alternative<float>(arg)) kind = ArgKind::Float;
  if (std::holds_alternative<std::string>(arg)) kind = ArgKind::Text;
  if (std::holds_alternative<SceneObject*>(arg)) kind = ArgKind::Object;
  const OpInfo* o = c->type().find_op(op, kind);
  if (!o) {
    if (error)
      *error = c->type().find_op(op) ? c->type().name + "." + op + " takes no argument of kind " + arg_kind_name(kind)
                                     : c->type().name + " has no operation \"" + op + "\"";
    return false;
  }
  // An operation that throws a std::exception is logged here and still counts as called, so the
  // caller gets true and its error text stays untouched.
  try {
    o->call(c, arg);
  } catch (const std::exception& ex) {
    if (Engine* e = Engine::current_or_null()) e->log().error(c->type().name + "." + op + " threw: " + ex.what());
  }
  return true;
}

}  // namespace platform

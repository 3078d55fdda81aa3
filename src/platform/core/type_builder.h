// Declaring a type's editor fields and named operations:
//
//   void GameManager::reflect(platform::TypeBuilder<GameManager>& t) {
//     t.field("CurrentLevel", &GameManager::CurrentLevel);
//     t.field("Player", &GameManager::Player);          // platform::Ref<platform::SceneObject>
//     t.op("StartTime", &GameManager::StartTime);
//     t.op("UIStatus", &GameManager::UIStatus);          // one bool argument
//   }
//   TORVANE_REGISTER(GameManager)
//
// Field kinds: int, float, double, bool, std::string, enums (int or a registered name), Vec2, Vec3,
// Color, Ref<SceneObject>, Ref<AnyComponent>, shared_ptr<const TimelineAsset>, shared_ptr<const
// Sprite>, EventList, and std::vector of any of these.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"

namespace platform {

// Maps C++ members and methods to named, type-erased entries that scene data and event bindings
// can use. A FieldCodec turns one kind of value into JSON and back and reports a fault through a
// bool and a message. TypeBuilder wraps a codec and a member pointer in closures on a FieldInfo,
// and a method pointer in an OpInfo. make_type_info ties this together: it fills in the factory,
// the base and the hook bits, then runs T::reflect to add fields and operations. Codecs and
// argument kinds are chosen at compile time, so an unsupported type does not build.
class Behaviour;
// Named below just as a reference parameter in hook signatures, so a declaration is enough here.
class BoxCollider;

// Names for an enum's values, so scene files may write "Dialouge" instead of 1.
// A function-local static, built on first use: a static data member here relies on constant
// initialisation, and some standard libraries let a later dynamic initialiser wipe what a
// registration had already put in it.
template <class E>
struct EnumNames {
  static std::vector<std::pair<std::string, int>>& names() {
    static std::vector<std::pair<std::string, int>> list;
    return list;
  }
};

// The second parameter is a slot for enable_if, which lets one specialisation cover a whole family
// such as all integers or all enums. A new field kind needs name, set and get; a kind that refers
// to a scene object also offers object.
template <class T, class = void>
struct FieldCodec;  // no codec: the field type is not supported by the loader

// Accepts a JSON number of any form as long as it is whole and fits T, so 3 and 3.0 both load and
// 3.5 does not. v is written just when the value fits; on a fault it keeps what it had.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static std::string name() { return "int"; }
  static bool set(T& v, const nlohmann::json& j, RefResolver&, std::string& e) {
    // Range-checked before any conversion: a value outside T would wrap, or for a double be undefined.
    using L = std::numeric_limits<T>;
    // Two flags because there are two messages: not a whole number at all, or whole but outside T.
    bool whole = true, fits = false;
    // Must come before the integer test, which is true for unsigned numbers as well; a value above
    // the int64_t maximum would wrap if read there.
    if (j.is_number_unsigned()) {
      fits = j.get<uint64_t>() <= static_cast<uint64_t>(L::max());
      if (fits) v = static_cast<T>(j.get<uint64_t>());
    } else if (j.is_number_integer()) {
      const int64_t n = j.get<int64_t>();
      // Non-negative values are compared as unsigned, so the top of a 64-bit T is handled without
      // overflow. A negative one needs a signed T: -1 is refused for uint8_t before the minimum is
      // looked at.
      fits = n >= 0 ? static_cast<uint64_t>(n) <= static_cast<uint64_t>(L::max())
                    : L::is_signed && n >= static_cast<int64_t>(L::min());
      if (fits) v = static_cast<T>(n);
    } else if (j.is_number_float()) {
      const double d = j.get<double>();
      // A power of two is exact as a double, while L::max() of a 64-bit type is not and would
      // round up. Hence the strict d < limit at the top and d >= -limit at the bottom: for int,
      // 2147483647.0 fits and 2147483648.0 does not.
      const double limit = std::ldexp(1.0, L::digits);  // 2^31 for int: the first value past the top
      whole = std::isfinite(d) && d == std::floor(d);
      fits = whole && d < limit && d >= (L::is_signed ? -limit : 0.0);
      if (fits) v = static_cast<T>(d);
    } else {
      whole = false;
    }
    if (!whole) {
      e = "expected a whole number";
      return false;
    }
    if (!fits) {
      e = "expected a whole number from " + std::to_string(L::min()) + " to " + std::to_string(L::max());
      return false;
    }
    return true;
  }
  static nlohmann::json get(const T& v) { return v; }
};

// Takes integers as well as fractions, for float and double alike; both report the kind name
// "float".
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static std::string name() { return "float"; }
  static bool set(T& v, const nlohmann::json& j, RefResolver&, std::string& e) {
    if (!j.is_number()) {
      e = "expected a number";
      return false;
    }
    // A double past the float range would be undefined to convert.
    if (!(std::fabs(j.get<double>()) <= static_cast<double>(std::numeric_limits<T>::max()))) {
      e = "number out of range";
      return false;
    }
    v = static_cast<T>(j.get<double>());
    return true;
  }
  static nlohmann::json get(const T& v) { return v; }
};

// Strict on purpose of type: 0, 1 and "true" are refused, unlike in the settings getters, which
// convert them.
template <>
struct FieldCodec<bool> {
  static std::string name() { return "bool"; }
  static bool set(bool& v, const nlohmann::json& j, RefResolver&, std::string& e) {
    if (!j.is_boolean()) {
      e = "expected true or false";
      return false;
    }
    v = j.get<bool>();
    return true;
  }
  static nlohmann::json get(const bool& v) { return v; }
};

template <>
struct FieldCodec<std::string> {
  static std::string name() { return "text"; }
  static bool set(std::string& v, const nlohmann::json& j, RefResolver&, std::string& e) {
    if (!j.is_string()) {
      e = "expected a text";
      return false;
    }
    v = j.get<std::string>();
    return true;
  }
  static nlohmann::json get(const std::string& v) { return v; }
};

// Loads a number or a registered name. A number needs only to fit 32 bits and is not checked
// against the names; a name must match exactly, case included, and must have been registered
// through enum_names beforehand.
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static std::string name() { return "enum"; }
  static bool set(E& v, const nlohmann::json& j, RefResolver&, std::string& e) {
    if (j.is_number_integer()) {
      // is_number_integer covers both signednesses, so each is read in its own 64-bit type;
      // reading a huge unsigned value as int64_t could wrap into the allowed range.
      const bool fits = j.is_number_unsigned() ? j.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX)
                                               : j.get<int64_t>() >= INT32_MIN && j.get<int64_t>() <= INT32_MAX;
      if (!fits) {
        e = "enum number out of range";
        return false;
      }
      v = static_cast<E>(j.get<int>());
      return true;
    }
    if (j.is_string()) {
      for (auto& [n, i] : EnumNames<E>::names())
        if (n == j.get<std::string>()) {
          v = static_cast<E>(i);
          return true;
        }
      e = "unknown enum value \"" + j.get<std::string>() + "\"";
      return false;
    }
    e = "expected an enum name or number";
    return false;
  }
  // Prefers the registered name and falls back to the number, and set accepts both. If two names
  // share a value, the first in the list is written.
  static nlohmann::json get(const E& v) {
    for (auto& [n, i] : EnumNames<E>::names())
      if (i == static_cast<int>(v)) return n;
    return static_cast<int>(v);
  }
};

bool json_to_vec2(const nlohmann::json& j, Vec2& v, std::string& e);
bool json_to_vec3(const nlohmann::json& j, Vec3& v, std::string& e);
bool json_to_color(const nlohmann::json& j, Color& v, std::string& e);

// The braces in get build a JSON array of numbers, the same shape json_to_vec2 reads; the Vec3 and
// Color codecs below work alike.
template <>
struct FieldCodec<Vec2> {
  static std::string name() { return "Vector2"; }
  static bool set(Vec2& v, const nlohmann::json& j, RefResolver&, std::string& e) { return json_to_vec2(j, v, e); }
  static nlohmann::json get(const Vec2& v) { return {v.x, v.y}; }
};
template <>
struct FieldCodec<Vec3> {
  static std::string name() { return "Vector3"; }
  static bool set(Vec3& v, const nlohmann::json& j, RefResolver&, std::string& e) { return json_to_vec3(j, v, e); }
  static nlohmann::json get(const Vec3& v) { return {v.x, v.y, v.z}; }
};
template <>
struct FieldCodec<Color> {
  static std::string name() { return "Color"; }
  static bool set(Color& v, const nlohmann::json& j, RefResolver&, std::string& e) { return json_to_color(j, v, e); }
  static nlohmann::json get(const Color& v) { return {v.r, v.g, v.b, v.a}; }
};

// Stores a reference as the object's path. null clears it; a path that can't be resolved fails
// before v is assigned, so the earlier reference stays.
template <>
struct FieldCodec<Ref<SceneObject>> {
  static std::string name() { return "GameObject"; }
  static bool set(Ref<SceneObject>& v, const nlohmann::json& j, RefResolver& r, std::string& e) {
    if (j.is_null()) {
      v = nullptr;
      return true;
    }
    if (!j.is_string()) {
      e = "expected an object path or null";
      return false;
    }
    SceneObject* o = r.resolve_object(j.get<std::string>(), e);
    if (!o) return false;
    v = o;
    return true;
  }
  static nlohmann::json get(const Ref<SceneObject>& v) { return v ? nlohmann::json(v->path()) : nlohmann::json(); }
  // The presence of this function is what detail::HasObjectAt looks for, and through it
  // TypeBuilder::field fills in object_at.
  static SceneObject* object(const Ref<SceneObject>& v) { return v.get(); }
};

// A component reference is also stored as its object's path; the component is then found on that
// object by C's type. Loading fails when the object exists but lacks such a component.
template <class C>
struct FieldCodec<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static std::string name() { return C::static_type().name; }
  static bool set(Ref<C>& v, const nlohmann::json& j, RefResolver& r, std::string& e) {
    if (j.is_null()) {
      v = nullptr;
      return true;
    }
    if (!j.is_string()) {
      e = "expected an object path or null";
      return false;
    }
    SceneObject* o = r.resolve_object(j.get<std::string>(), e);
    if (!o) return false;
    Component* c = o->get_component(C::static_type());
    if (!c) {
      e = "object \"" + j.get<std::string>() + "\" has no " + C::static_type().name;
      return false;
    }
    // The downcast is unchecked and relies on get_component returning a C for C's type.
    v = static_cast<C*>(c);
    return true;
  }
  static nlohmann::json get(const Ref<C>& v) { return v ? nlohmann::json(v->object()->path()) : nlohmann::json(); }
  static SceneObject* object(const Ref<C>& v) { return v ? v->object() : nullptr; }
};

template <>
struct FieldCodec<std::shared_ptr<const TimelineAsset>> {
  static std::string name() { return "TimelineAsset"; }
  static bool set(std::shared_ptr<const TimelineAsset>& v, const nlohmann::json& j, RefResolver& r, std::string& e) {
    if (j.is_null()) {
      v = nullptr;
      return true;
    }
    if (!j.is_string()) {
      e = "expected a timeline name";
      return false;
    }
    // The lookup result goes straight into v, so a failed lookup leaves the field null, unlike the
    // object references above, which keep their value.
    v = r.resolve_timeline(j.get<std::string>(), e);
    return v != nullptr;
  }
  static nlohmann::json get(const std::shared_ptr<const TimelineAsset>& v);
};

// Follows the timeline codec: null clears, a name goes through the resolver, and a failed lookup
// leaves null.
template <>
struct FieldCodec<std::shared_ptr<const Sprite>> {
  static std::string name() { return "Sprite"; }
  static bool set(std::shared_ptr<const Sprite>& v, const nlohmann::json& j, RefResolver& r, std::string& e) {
    if (j.is_null()) {
      v = nullptr;
      return true;
    }
    if (!j.is_string()) {
      e = "expected a sprite name";
      return false;
    }
    v = r.resolve_sprite(j.get<std::string>(), e);
    return v != nullptr;
  }
  static nlohmann::json get(const std::shared_ptr<const Sprite>& v);
};

// Loads a list of bindings all or nothing: they are collected in a separate vector, so a fault in
// one leaves the existing list as it was.
template <>
struct FieldCodec<EventList> {
  static std::string name() { return "Event"; }
  static bool set(EventList& v, const nlohmann::json& j, RefResolver& r, std::string& e) {
    if (j.is_null()) {
      v.bindings.clear();
      // is_set tells null from an empty list: null gives false, while [] gives true with no
      // bindings.
      v.is_set = false;
      return true;
    }
    if (!j.is_array()) {
      e = "expected a list of bindings";
      return false;
    }
    std::vector<EventBinding> out;
    for (size_t i = 0; i < j.size(); ++i) {
      EventBinding b;
      if (!parse_event_binding(j[i], r, b, e)) {
        // The index is put in front of the parser's own message, so a fault in the second entry
        // starts with "binding 1: ".
        e = "binding " + std::to_string(i) + ": " + e;
        return false;
      }
      out.push_back(std::move(b));
    }
    v.bindings = std::move(out);
    v.is_set = true;
    return true;
  }
  static nlohmann::json get(const EventList& v) {
    nlohmann::json a = nlohmann::json::array();
    for (auto& b : v.bindings) a.push_back(event_binding_to_json(b));
    return a;
  }
};

// Handles a list through its element codec, and can return false after changing v. For texts,
// ["a", 5, "c"] stores "a", "" and "c" and reports "element 1: expected a text"; a caller must not
// take false to mean that nothing was loaded. A value that isn't a list does leave v alone.
template <class T>
struct FieldCodec<std::vector<T>> {
  static std::string name() { return FieldCodec<T>::name() + "[]"; }
  static bool set(std::vector<T>& v, const nlohmann::json& j, RefResolver& r, std::string& e) {
    if (!j.is_array()) {
      e = "expected a list";
      return false;
    }
    // One faulty element (a missing picture, say) is reported and left empty; the rest still count.
    std::vector<T> out(j.size());
    std::string faults;
    for (size_t i = 0; i < j.size(); ++i) {
      std::string fault;
      if (!FieldCodec<T>::set(out[i], j[i], r, fault)) {
        // An element codec may write part of its value and still fail, as this one does for nested
        // lists, so the slot is reset.
        out[i] = T{};
        faults += (faults.empty() ? "" : "; ") + ("element " + std::to_string(i) + ": " + fault);
      }
    }
    v = std::move(out);
    if (faults.empty()) return true;
    e = faults;
    return false;
  }
  static nlohmann::json get(const std::vector<T>& v) {
    nlohmann::json a = nlohmann::json::array();
    for (auto& x : v) a.push_back(FieldCodec<T>::get(x));
    return a;
  }
};

namespace detail {
// Detects whether a type's codec has an object function. When that call is ill-formed, the
// specialisation below drops out and this false default is used.
template <class T, class = void>
struct HasObjectAt : std::false_type {};
template <class T>
struct HasObjectAt<T, std::void_t<decltype(FieldCodec<T>::object(std::declval<const T&>()))>> : std::true_type {};

// Links a parameter type to the ArgKind recorded for an operation and to the way its value is
// taken out of an Arg. There is no general definition, so a method with another parameter type,
// double for instance, fails to compile in op.
template <class Arg0>
struct OpArg;
template <>
struct OpArg<int> {
  static constexpr ArgKind kind = ArgKind::Int;
  // Nothing is converted: an Arg holding another alternative gives 0. The same holds below, so an
  // int 3 handed to a float operation arrives as 0.0, and the stored argument has to match kind.
  static int from(const Arg& a) { return std::holds_alternative<int>(a) ? std::get<int>(a) : 0; }
};
template <>
struct OpArg<bool> {
  static constexpr ArgKind kind = ArgKind::Bool;
  static bool from(const Arg& a) { return std::holds_alternative<bool>(a) && std::get<bool>(a); }
};
template <>
struct OpArg<float> {
  static constexpr ArgKind kind = ArgKind::Float;
  static float from(const Arg& a) { return std::holds_alternative<float>(a) ? std::get<float>(a) : 0.0f; }
};
template <>
struct OpArg<std::string> {
  static constexpr ArgKind kind = ArgKind::Text;
  static std::string from(const Arg& a) {
    return std::holds_alternative<std::string>(a) ? std::get<std::string>(a) : "";
  }
};
template <>
struct OpArg<SceneObject*> {
  static constexpr ArgKind kind = ArgKind::Object;
  static SceneObject* from(const Arg& a) {
    return std::holds_alternative<SceneObject*>(a) ? std::get<SceneObject*>(a) : nullptr;
  }
};
}  // namespace detail

// Used inside T::reflect to fill one TypeInfo. It holds just a reference to that info, and its
// closures capture member and method pointers, not the builder, so they keep working after it is
// gone.
template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class F>
  TypeBuilder& field(const std::string& name, F T::*member) {
    FieldInfo f;
    f.name = name;
    f.type_name = FieldCodec<F>::name();
    // The cast to T is unchecked: the closure must be given a component whose type is T or derives
    // from it.
    f.set = [member](Component* c, const nlohmann::json& j, RefResolver& r, std::string& e) {
      return FieldCodec<F>::set(static_cast<T*>(c)->*member, j, r, e);
    };
    f.get = [member](const Component* c) { return FieldCodec<F>::get(static_cast<const T*>(c)->*member); };
    // object_at is filled for a reference, where the index is ignored, and for a list of
    // references, where it picks the element. Other fields get none.
    if constexpr (detail::HasObjectAt<F>::value) {
      f.object_at = [member](const Component* c, int) {
        return FieldCodec<F>::object(static_cast<const T*>(c)->*member);
      };
    } else if constexpr (requires { typename F::value_type; } && !std::is_same_v<F, std::string>) {
      if constexpr (detail::HasObjectAt<typename F::value_type>::value) {
        f.object_at = [member](const Component* c, int i) -> SceneObject* {
          const F& v = static_cast<const T*>(c)->*member;
          // An index outside the list gives nullptr, so callers can pass one without knowing the
          // size.
          if (i < 0 || static_cast<size_t>(i) >= v.size()) return nullptr;
          return FieldCodec<typename F::value_type>::object(v[static_cast<size_t>(i)]);
        };
      }
    }
    add_field(std::move(f));
    return *this;
  }

  // A field read and written through accessors (for engine components with side effects).
  template <class F, class Getter, class Setter>
  TypeBuilder& property(const std::string& name, Getter getter, Setter setter) {
    FieldInfo f;
    f.name = name;
    f.type_name = FieldCodec<F>::name();
    f.set = [getter, setter](Component* c, const nlohmann::json& j, RefResolver& r, std::string& e) {
      // Starts from the current value and calls the setter after the codec has succeeded, so a bad
      // value causes no side effects. A list with one faulty element is therefore dropped whole
      // here, whereas field keeps its good elements.
      F v = getter(*static_cast<const T*>(c));
      if (!FieldCodec<F>::set(v, j, r, e)) return false;
      setter(*static_cast<T*>(c), v);
      return true;
    };
    f.get = [getter](const Component* c) { return FieldCodec<F>::get(getter(*static_cast<const T*>(c))); };
    add_field(std::move(f));
    return *this;
  }

  // E can't be deduced from the argument and must be written out at the call. The table belongs to
  // the enum, not to T, so a second call for the same enum replaces the names for every type that
  // uses it.
  template <class E>
  TypeBuilder& enum_names(std::vector<std::pair<std::string, int>> names) {
    EnumNames<E>::names() = std::move(names);
    return *this;
  }

  // The class B is deduced apart from T because a pointer to an inherited method has the base's
  // type; this way T can register operations it inherits. The Arg is ignored.
  template <class B>
  TypeBuilder& op(const std::string& name, void (B::*fn)()) {
    OpInfo o;
    o.name = name;
    o.arg = ArgKind::None;
    o.call = [fn](Component* c, const Arg&) { (static_cast<T*>(c)->*fn)(); };
    info_.ops.push_back(std::move(o));
    return *this;
  }
  // Takes a method with one parameter. References and const are stripped to choose the kind, so
  // const std::string& is handled as text; the temporary made by from lives until the call
  // returns.
  template <class B, class A>
  TypeBuilder& op(const std::string& name, void (B::*fn)(A)) {
    using Plain = std::remove_cvref_t<A>;
    OpInfo o;
    o.name = name;
    if constexpr (std::is_pointer_v<Plain> && std::is_base_of_v<Component, std::remove_pointer_t<Plain>>) {
      using C = std::remove_pointer_t<Plain>;
      // A component pointer travels as a scene object, with the component's type name in arg_type
      // beside it.
      o.arg = ArgKind::Object;
      o.arg_type = C::static_type().name;
      o.call = [fn](Component* c, const Arg& a) {
        SceneObject* obj = detail::OpArg<SceneObject*>::from(a);
        // The component is looked up at each call. Without an object, or when it has no such
        // component, the method receives nullptr and has to cope with it.
        Component* target = obj ? obj->get_component(C::static_type()) : nullptr;
        (static_cast<T*>(c)->*fn)(static_cast<C*>(target));
      };
    } else {
      o.arg = detail::OpArg<Plain>::kind;
      o.call = [fn](Component* c, const Arg& a) { (static_cast<T*>(c)->*fn)(detail::OpArg<Plain>::from(a)); };
    }
    info_.ops.push_back(std::move(o));
    return *this;
  }

  TypeInfo& info() { return info_; }

 private:
  void add_field(FieldInfo f) {
    // Compares with this type's own fields alone; those of a base live in the base's TypeInfo. The
    // attribute is there because assert, and with it the use of existing, disappears under NDEBUG.
    for ([[maybe_unused]] auto& existing : info_.fields)
      assert(existing.name != f.name && "field declared twice in reflect()");
    info_.fields.push_back(std::move(f));
  }
  TypeInfo& info_;
};

namespace detail {
unsigned behaviour_hooks_of_base();
}

// Builds a type's reflection. Hooks are detected by whether the type (or a base between it and
// Behaviour) declares them, so behaviours get per-frame calls only for what they override.
template <class T>
TypeInfo make_type_info(const char* name) {
  TypeInfo info;
  info.name = name;
  // An abstract type can't be constructed, so its create is null and must be tested before it is
  // called.
  if constexpr (std::is_abstract_v<T>) {
    info.create = nullptr;
  } else {
    info.create = [] { return std::unique_ptr<Component>(new T()); };
  }
  // Just a pointer to the base's info is stored, not a copy of its fields, so a lookup by name has
  // to follow base to find inherited ones.
  if constexpr (requires { typename T::ReflectBase; }) info.base = &T::ReflectBase::static_type();
  if constexpr (std::is_base_of_v<Behaviour, T>) {
    info.is_behaviour = true;
    unsigned h = 0;
    // The type of &T::update names the class that declares the method. If nobody overrides it,
    // that is Behaviour and the bit stays clear; an override in T or in a class between changes
    // the type and sets it. A type overriding late_update alone ends up with kHookLateUpdate and
    // nothing else. The signatures spelled here must match Behaviour's exactly, or the bit would
    // be set for every type.
    if (!std::is_same_v<decltype(&T::update), void (Behaviour::*)()>) h |= kHookUpdate;
    if (!std::is_same_v<decltype(&T::late_update), void (Behaviour::*)()>) h |= kHookLateUpdate;
    if (!std::is_same_v<decltype(&T::fixed_update), void (Behaviour::*)()>) h |= kHookFixedUpdate;
    if (!std::is_same_v<decltype(&T::on_gui), void (Behaviour::*)()>) h |= kHookGui;
    if (!std::is_same_v<decltype(&T::on_application_focus), void (Behaviour::*)(bool)>) h |= kHookFocus;
    if (!std::is_same_v<decltype(&T::on_trigger_enter), void (Behaviour::*)(BoxCollider&)>) h |= kHookTrigger;
    // Enter and exit share one bit, so overriding either is enough to receive both calls.
    if (!std::is_same_v<decltype(&T::on_trigger_exit), void (Behaviour::*)(BoxCollider&)>) h |= kHookTrigger;
    info.hooks = h;
  }
  // The builder refers to the local info, so reflect has to finish before info is returned.
  TypeBuilder<T> b(info);
  T::reflect(b);
  return info;
}

}  // namespace platform

// For a type that derives from another reflected type: put after TORVANE_TYPE so the base's
// fields and operations are found through the child (e.g. OrbitCamera from PivotBasedRigCamera).
#define TORVANE_BASE(Base)  \
 public:                    \
  using ReflectBase = Base; \
                            \
 private:

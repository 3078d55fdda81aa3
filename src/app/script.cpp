// Scenario script interpreter.
#include "app/script.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "platform/core/engine_ref_resolver.h"
#include "platform/core/script_commands.h"
#include "platform/physics/collider.h"
#include "platform/services/device.h"
#include "platform/services/settings_store.h"
#include "platform/services/web.h"
#include "platform/ui/ui.h"
#include "presentation/SightLine.h"

namespace app {
using namespace platform;

std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size()) break;
    std::string w;
    if (line[i] == '"') {
      ++i;
      while (i < line.size() && line[i] != '"') {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '"') ++i;
        w += line[i++];
      }
      ++i;
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) w += line[i++];
    }
    out.push_back(w);
  }
  return out;
}

namespace {

// The rest of a line after its first `n` words, trimmed (for names with spaces: load Main Menu).
std::string rest_after(const std::string& raw, size_t n) {
  size_t i = 0;
  for (size_t k = 0; k < n; ++k) {
    while (i < raw.size() && std::isspace(static_cast<unsigned char>(raw[i]))) ++i;
    while (i < raw.size() && !std::isspace(static_cast<unsigned char>(raw[i]))) ++i;
  }
  while (i < raw.size() && std::isspace(static_cast<unsigned char>(raw[i]))) ++i;
  std::string r = raw.substr(i);
  while (!r.empty() && std::isspace(static_cast<unsigned char>(r.back()))) r.pop_back();
  if (r.size() >= 2 && r.front() == '"' && r.back() == '"') r = r.substr(1, r.size() - 2);
  return r;
}

// The longest a single wait or frames step may run: an hour of game time. Longer steps are typing
// mistakes that would otherwise keep a test run busy for days.
constexpr double kMaxWaitSeconds = 3600;
constexpr long kMaxFrames = 3600 * 60;

// Seconds for `wait`: the whole word a finite number from 0 to kMaxWaitSeconds.
bool parse_seconds(const std::string& s, double& out, std::string& error) {
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, out);
  if (ec != std::errc() || ptr != end || !std::isfinite(out) || out < 0 || out > kMaxWaitSeconds) {
    error = "expected a number of seconds from 0 to " + std::to_string(static_cast<int>(kMaxWaitSeconds)) + ", got \"" +
            s + "\"";
    return false;
  }
  return true;
}

// A frame count for `frames`: the whole word a whole number from 0 to kMaxFrames.
bool parse_frames(const std::string& s, long& out, std::string& error) {
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, out);
  if (ec != std::errc() || ptr != end || out < 0 || out > kMaxFrames) {
    error = "expected a whole number of frames from 0 to " + std::to_string(kMaxFrames) + ", got \"" + s + "\"";
    return false;
  }
  return true;
}

// A finite number for positions, tolerances and axis values: the whole word, within [lo, hi].
bool parse_number(const std::string& s, double lo, double hi, double& out, std::string& error) {
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, out);
  if (ec != std::errc() || ptr != end || !std::isfinite(out) || out < lo || out > hi) {
    std::ostringstream range;
    range << lo << " to " << hi;
    error = "expected a number from " + range.str() + ", got \"" + s + "\"";
    return false;
  }
  return true;
}
constexpr double kFarAway = 1e6;  // metres: any position in a scene is nearer

// JSON as text for messages; a value that is not UTF-8 shows replacement characters instead of throwing.
std::string show(const nlohmann::json& j) {
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool parse_bool(const std::string& s, bool& out) {
  if (s == "true" || s == "on") return out = true, true;
  if (s == "false" || s == "off") return out = false, true;
  return false;
}

// A value written in a script: JSON when it parses, else plain text.
nlohmann::json parse_value(const std::string& s) {
  auto j = nlohmann::json::parse(s, nullptr, false);
  if (j.is_discarded()) return s;
  return j;
}

bool json_equal(const nlohmann::json& a, const nlohmann::json& b) {
  if (a.is_number() && b.is_number()) return std::fabs(a.get<double>() - b.get<double>()) < 1e-4;
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!json_equal(a[i], b[i])) return false;
    return true;
  }
  return a == b;
}

void collect_by_name(SceneObject* o, const std::string& name, std::vector<SceneObject*>& out) {
  if (o->name() == name) out.push_back(o);
  for (SceneObject* c : o->children()) collect_by_name(c, name, out);
}

SceneObject* first_enterable(SceneObject* o, const std::string& name) {
  if (!o->active_self()) return nullptr;
  if (o->name() == name) {
    auto* c = o->get_component<BoxCollider>();
    if (c && c->enabled() && o->active_in_hierarchy()) return o;
  }
  for (SceneObject* c : o->children())
    if (SceneObject* f = first_enterable(c, name)) return f;
  return nullptr;
}

}  // namespace

bool ScriptRunner::field_target(const std::string& spec, Component*& comp, const FieldInfo*& field,
                                std::string& error) {
  size_t dot = spec.find('.');
  if (dot == std::string::npos) {
    error = "expected Class.field, got \"" + spec + "\"";
    return false;
  }
  std::string cls = spec.substr(0, dot), fname = spec.substr(dot + 1);
  comp = engine_.find_live_component(cls);
  if (!comp) {
    error = TypeRegistry::find(cls) ? "no live " + cls + " in the scene" : "unknown class \"" + cls + "\"";
    return false;
  }
  field = comp->type().find_field(fname);
  if (!field) {
    error = cls + " has no field \"" + fname + "\"";
    return false;
  }
  return true;
}

SceneObject* ScriptRunner::resolve_target(const std::string& target, std::string& error) {
  // Class.field[i]/rest: the object a field of a live behaviour refers to.
  size_t dot = target.find('.');
  size_t slash = target.find('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot < slash) &&
      TypeRegistry::find(target.substr(0, dot))) {
    std::string head = target.substr(0, slash);
    std::string rest = slash == std::string::npos ? "" : target.substr(slash + 1);
    int index = -1;
    size_t br = head.find('[');
    if (br != std::string::npos) {
      try {
        index = std::stoi(head.substr(br + 1));
      } catch (...) {
        error = "bad index in \"" + head + "\"";
        return nullptr;
      }
      head = head.substr(0, br);
    }
    Component* comp = nullptr;
    const FieldInfo* field = nullptr;
    if (!field_target(head, comp, field, error)) return nullptr;
    if (!field->object_at) {
      error = head + " is not an object or component reference";
      return nullptr;
    }
    SceneObject* o = field->object_at(comp, index < 0 ? 0 : index);
    if (!o) {
      error = head + (index >= 0 ? "[" + std::to_string(index) + "]" : "") + " is empty";
      return nullptr;
    }
    if (rest.empty()) return o;
    SceneObject* r = o->find_child(rest);
    if (!r) error = "no \"" + rest + "\" under " + o->path();
    return r;
  }
  if (SceneObject* o = engine_.find_any(target)) {
    if (target.find('/') != std::string::npos || target[0] == '#') return o;
    // A bare name must be unique.
    std::vector<SceneObject*> all;
    for (SceneObject* r : engine_.roots()) collect_by_name(r, target, all);
    if (all.size() > 1) {
      // Prefer the only active one when exactly one is active.
      std::vector<SceneObject*> active;
      for (auto* a : all)
        if (a->active_in_hierarchy()) active.push_back(a);
      if (active.size() == 1) return active.front();
      error = "\"" + target + "\" names " + std::to_string(all.size()) + " objects; write a path";
      return nullptr;
    }
    return o;
  }
  error = "no object \"" + target + "\"";
  return nullptr;
}

bool ScriptRunner::frames(long n) {
  for (long i = 0; i < n; ++i) {
    if (time_limit_ > 0 && engine_.unscaled_time() >= time_limit_) {
      hit_limit_ = true;
      return false;
    }
    engine_.step(kFrame);
    if (on_frame_) on_frame_();
    if (engine_.device().quit_requested()) return false;
    // The fixed clock outruns real transfers by far; while a request is out, give the network
    // a little real time per frame so a download takes about as long in game time as it would.
    if (engine_.web_in_flight()) std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  return true;
}

bool ScriptRunner::run_file(const std::string& path, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = path + ": " + (ec && ec != std::errc::no_such_file_or_directory ? ec.message() : "not a readable file");
    return false;
  }
  std::ifstream f(path);
  if (!f) {
    error = path + ": cannot be read";
    return false;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  return run_text(ss.str(), path, error);
}

bool ScriptRunner::run_text(const std::string& text, const std::string& name, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int n = 0;
  std::string dir = std::filesystem::path(name).parent_path().string();
  while (std::getline(in, line)) {
    ++n;
    std::string trimmed = line;
    size_t first = trimmed.find_first_not_of(" \t\r");
    if (first == std::string::npos || trimmed[first] == '#') continue;
    trimmed = trimmed.substr(first);
    while (!trimmed.empty() && (trimmed.back() == '\r' || trimmed.back() == ' ')) trimmed.pop_back();
    auto words = split_words(trimmed);
    if (words.empty()) continue;
    std::string err;
    bool ok = false;
    try {
      ok = run_line(words, trimmed, dir, err);
    } catch (const std::exception& e) {
      // A command that throws is a fault of ours; it still ends the script at its line, not the process.
      err = std::string("failed: ") + e.what();
    }
    if (!ok) {
      if (hit_limit_) return true;
      error = name + ":" + std::to_string(n) + ": " + trimmed + ": " + err;
      return false;
    }
  }
  return true;
}

bool ScriptRunner::run_line(const std::vector<std::string>& w, const std::string& raw, const std::string& dir,
                            std::string& error) {
  const std::string& cmd = w[0];
  auto need = [&](size_t n) {
    if (w.size() < n + 1) {
      error = "needs " + std::to_string(n) + " argument" + (n == 1 ? "" : "s");
      return false;
    }
    return true;
  };
  auto check_load_errors = [&]() {
    if (fail_on_load_errors_ && !engine_.load_errors().empty()) {
      error = "scene load errors:\n  ";
      for (auto& e : engine_.load_errors()) error += e + "\n  ";
      engine_.clear_load_errors();
      return false;
    }
    return true;
  };

  if (cmd == "wait") {
    if (!need(1)) return false;
    double s = 0;
    if (!parse_seconds(w[1], s, error)) return false;
    if (!frames(std::lround(s / kFrame))) return hit_limit_ || engine_.device().quit_requested() ? true : false;
    return check_load_errors();
  }
  if (cmd == "frames") {
    if (!need(1)) return false;
    long n = 0;
    if (!parse_frames(w[1], n, error)) return false;
    frames(n);
    return check_load_errors();
  }
  if (cmd == "echo") {
    std::string t = rest_after(raw, 1);
    if (out_)
      out_(t);
    else
      std::cout << t << std::endl;
    return true;
  }
  if (cmd == "include") {
    if (!need(1)) return false;
    std::string p = rest_after(raw, 1);
    // error_code forms: a name the file system refuses (too long, say) is just not there.
    auto exists = [](const std::string& f) {
      std::error_code ec;
      return std::filesystem::exists(f, ec);
    };
    if (!exists(p) && exists(dir + "/" + p)) p = dir + "/" + p;
    if (!exists(p) && exists(engine_.asset_path("walkthroughs/" + p))) p = engine_.asset_path("walkthroughs/" + p);
    if (include_depth_ > 8) {
      error = "includes nest too deep";
      return false;
    }
    ++include_depth_;
    bool ok = run_file(p, error);
    --include_depth_;
    if (!ok) error = "\n  " + error;
    return ok;
  }
  if (cmd == "click") {
    if (!need(1)) return false;
    SceneObject* o = resolve_target(rest_after(raw, 1), error);
    if (!o) return false;
    auto* b = o->get_component<Button>();
    if (!b) return error = o->path() + " has no Button", false;
    if (!o->active_in_hierarchy()) return error = o->path() + " is not active", false;
    if (!b->interactable) return error = o->path() + " is not interactable", false;
    if (!b->enabled()) return error = o->path() + ": its Button is disabled", false;
    b->click();
    return true;
  }
  if (cmd == "press" || cmd == "release") {
    if (!need(1)) return false;
    SceneObject* o = resolve_target(rest_after(raw, 1), error);
    if (!o) return false;
    auto* p = o->get_component<PointerEvents>();
    if (!p) return error = o->path() + " has no PointerEvents", false;
    if (cmd == "press") {
      if (!o->active_in_hierarchy()) return error = o->path() + " is not active", false;
      p->press();
    } else {
      p->release();
    }
    return true;
  }
  if (cmd == "enter" || cmd == "enter-first") {
    if (!need(1)) return false;
    SceneObject* zone = nullptr;
    if (cmd == "enter") {
      zone = resolve_target(rest_after(raw, 1), error);
      if (!zone) return false;
    } else {
      SceneObject* under = nullptr;
      if (w.size() >= 4 && w[2] == "under") {
        under = resolve_target(w[3], error);
        if (!under) return false;
      }
      if (under) {
        zone = first_enterable(under, w[1]);
      } else {
        for (SceneObject* r : engine_.roots())
          if ((zone = first_enterable(r, w[1]))) break;
      }
      if (!zone) return error = "no active \"" + w[1] + "\" with an enabled collider", false;
    }
    auto* zc = zone->get_component<BoxCollider>();
    if (!zc) return error = zone->path() + " has no BoxCollider", false;
    SceneObject* player = engine_.find_with_tag("Player");
    if (!player) return error = "no active object tagged \"Player\"", false;
    auto* pc = player->get_component<BoxCollider>();
    if (!pc) pc = player->get_component_in_children<BoxCollider>();
    if (!pc) return error = "the player has no BoxCollider", false;
    if (!has_saved_position_) {
      saved_position_ = player->position();
      has_saved_position_ = true;
    }
    Vec3 zone_centre = (zc->world_min() + zc->world_max()) * 0.5f;
    Vec3 player_centre = (pc->world_min() + pc->world_max()) * 0.5f;
    player->set_position(player->position() + (zone_centre - player_centre));
    return true;
  }
  if (cmd == "leave") {
    SceneObject* player = engine_.find_with_tag("Player");
    if (!player) return error = "no active object tagged \"Player\"", false;
    // Back to where the player stood before the first enter: outside every zone it entered.
    player->set_position(has_saved_position_ ? saved_position_ : player->position() + Vec3{0, -1000, 0});
    has_saved_position_ = false;
    return true;
  }
  if (cmd == "move") {
    // The joystick held at (X, Z) for that long, as the player's thumb would (or the arrow keys).
    if (!need(3)) return false;
    double x = 0, z = 0, s = 0;
    if (!parse_number(w[1], -1, 1, x, error) || !parse_number(w[2], -1, 1, z, error) || !parse_seconds(w[3], s, error))
      return false;
    auto& axes = engine_.input().axes;
    axes["Horizontal"] = static_cast<float>(x);
    axes["Vertical"] = static_cast<float>(z);
    const bool ran = frames(std::lround(s / kFrame));
    axes["Horizontal"] = axes["Vertical"] = 0;
    if (!ran) return hit_limit_ || engine_.device().quit_requested();
    return check_load_errors();
  }
  if (cmd == "expect-position") {
    if (!need(5)) return false;
    SceneObject* o = resolve_target(w[1], error);
    if (!o) return false;
    double c[3], tol = 0;
    for (int i = 0; i < 3; ++i)
      if (!parse_number(w[2 + i], -kFarAway, kFarAway, c[i], error)) return false;
    if (!parse_number(w[5], 0, kFarAway, tol, error)) return false;
    const Vec3 want{static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])};
    const Vec3 got = o->position();
    const float off = (got - want).length();
    if (off > tol) {
      std::ostringstream msg;
      msg << o->path() << " is at (" << got.x << ", " << got.y << ", " << got.z << "), " << off << " m away";
      return error = msg.str(), false;
    }
    return true;
  }
  if (cmd == "expect-in-view") {
    if (!need(2)) return false;
    bool want;
    if (!parse_bool(w[2], want)) return error = "expected true or false", false;
    SceneObject* o = resolve_target(w[1], error);
    if (!o) return false;
    Camera* camera = presentation::active_camera(engine_);
    if (!camera) return error = "no active camera", false;
    const Vec3 centre = presentation::bounds_centre(*o);
    const bool framed = o->active_in_hierarchy() && presentation::projects_into_view(engine_, *camera, centre);
    const Vec3 eye = camera->object()->position();
    const bool hidden = framed && (presentation::is_inside_solid(engine_, eye) ||
                                   presentation::first_solid_hit(engine_, eye, centre, 0, o));
    const bool got = framed && !hidden;
    if (got != want)
      return error = o->path() +
                     (got      ? " is in view of "
                      : hidden ? " is hidden from "
                               : " is out of the frame of ") +
                     camera->object()->path(),
             false;
    return true;
  }
  if (cmd == "gui-click") {
    if (!need(1)) return false;
    std::string label = rest_after(raw, 1);
    engine_.gui().queue_click(label);
    frames(1);
    auto& clicked = engine_.gui().clicked_last_pass();
    if (std::find(clicked.begin(), clicked.end(), label) == clicked.end()) {
      error = "no GUI button \"" + label + "\" was drawn";
      return false;
    }
    return true;
  }
  if (cmd == "set-int") {
    if (!need(2)) return false;
    try {
      engine_.store().set_int(w[1], std::stoi(w[2]));
    } catch (...) {
      return error = "expected a whole number", false;
    }
    return true;
  }
  if (cmd == "set-string") {
    if (!need(2)) return false;
    engine_.store().set_string(w[1], rest_after(raw, 2));
    return true;
  }
  if (cmd == "load") {
    if (!need(1)) return false;
    std::string scene = rest_after(raw, 1);
    if (!engine_.load_scene_now(scene)) return error = "cannot load \"" + scene + "\"", false;
    return check_load_errors();
  }
  if (cmd == "call") {
    if (!need(1)) return false;
    size_t dot = w[1].find('.');
    if (dot == std::string::npos) return error = "expected Class.Operation", false;
    std::string cls = w[1].substr(0, dot), op = w[1].substr(dot + 1);
    Component* c = engine_.find_live_component(cls);
    if (!c) return error = "no live " + cls, false;
    Arg arg;
    if (w.size() >= 3) {
      std::string a = rest_after(raw, 2);
      bool found = false;
      for (ArgKind k : {ArgKind::Int, ArgKind::Float, ArgKind::Bool, ArgKind::Text, ArgKind::Object}) {
        if (!c->type().find_op(op, k)) continue;
        std::string e2;
        if (k == ArgKind::Object) {
          if (SceneObject* o = resolve_target(a, e2)) {
            arg = o;
            found = true;
            break;
          }
          continue;
        }
        if (arg_from_json(k,
                          k == ArgKind::Text           ? nlohmann::json(a)
                          : parse_value(a).is_string() ? nlohmann::json(a)
                                                       : parse_value(a),
                          arg, e2) ||
            arg_from_json(k, nlohmann::json(a), arg, e2)) {
          found = true;
          break;
        }
      }
      if (!found) return error = cls + "." + op + " takes no argument like \"" + a + "\"", false;
    }
    return call_op(c, op, arg, &error);
  }
  if (cmd == "set-field" || cmd == "expect-field") {
    if (!need(2)) return false;
    Component* c = nullptr;
    const FieldInfo* f = nullptr;
    if (!field_target(w[1], c, f, error)) return false;
    nlohmann::json v = parse_value(rest_after(raw, 2));
    if (cmd == "set-field") {
      EngineRefResolver r(engine_, [this](const std::string& p, std::string& err) { return resolve_target(p, err); });
      if (!f->set(c, v, r, error)) return false;
      return true;
    }
    nlohmann::json got = f->get(c);
    if (!json_equal(got, v) && !(got.is_string() && v.is_string() && got == v)) {
      error = "expected " + show(v) + ", got " + show(got);
      return false;
    }
    return true;
  }
  if (cmd == "focus") {
    bool on;
    if (!need(1) || !parse_bool(w[1], on)) return error.empty() ? (error = "focus on|off", false) : false;
    engine_.set_application_focus(on);
    return true;
  }
  if (cmd == "network") {
    bool on;
    if (!need(1) || !parse_bool(w[1], on)) return error.empty() ? (error = "network on|off", false) : false;
    engine_.device().set_reachable(on);
    engine_.web().set_offline(!on);
    return true;
  }
  if (cmd == "expect-text") {
    if (!need(2)) return false;
    SceneObject* o = resolve_target(w[1], error);
    if (!o) return false;
    auto* t = o->get_component<Text>();
    if (!t) return error = o->path() + " has no Text", false;
    if (t->text() != w[2]) return error = "expected \"" + w[2] + "\", got \"" + t->text() + "\"", false;
    return true;
  }
  if (cmd == "expect-active" || cmd == "expect-interactable") {
    if (!need(2)) return false;
    bool want;
    if (!parse_bool(w[2], want)) return error = "expected true or false", false;
    SceneObject* o = resolve_target(w[1], error);
    if (!o) return false;
    bool got;
    if (cmd == "expect-active") {
      got = o->active_self();
    } else {
      auto* b = o->get_component<Button>();
      if (!b) return error = o->path() + " has no Button", false;
      got = b->interactable;
    }
    if (got != want)
      return error = std::string("expected ") + (want ? "true" : "false") + ", got " + (got ? "true" : "false"), false;
    return true;
  }
  if (cmd == "expect-int") {
    if (!need(2)) return false;
    int got = engine_.store().get_int(w[1]);
    if (std::to_string(got) != w[2]) return error = "expected " + w[2] + ", got " + std::to_string(got), false;
    return true;
  }
  if (cmd == "expect-has-key") {
    if (!need(2)) return false;
    bool want;
    if (!parse_bool(w[2], want)) return error = "expected true or false", false;
    bool got = engine_.store().has_key(w[1]);
    if (got != want) return error = std::string("key ") + (got ? "exists" : "is missing"), false;
    return true;
  }
  if (cmd == "expect-scene") {
    std::string want = rest_after(raw, 1);
    if (engine_.active_scene().name != want)
      return error = "active scene is \"" + engine_.active_scene().name + "\"", false;
    return true;
  }
  if (cmd == "expect-log") {
    std::string want = rest_after(raw, 1);
    if (!engine_.log().contains(want)) return error = "no debug log line contains \"" + want + "\"", false;
    return true;
  }
  if (cmd == "dump") {
    nlohmann::json store = nlohmann::json::object();
    for (auto& [k, v] : engine_.store().entries()) store[k] = v;
    nlohmann::json fields = nlohmann::json::object();
    engine_.for_each_behaviour([&](Behaviour& b) {
      nlohmann::json f = nlohmann::json::object();
      for (const FieldInfo* fi : b.type().all_fields()) f[fi->name] = fi->get(&b);
      fields[b.type().name + " " + b.object()->path()] = f;
    });
    engine_.events().record("dump", {{"store", store}, {"fields", fields}, {"scene", engine_.active_scene().name}});
    return true;
  }
  if (const ScriptCommand* ext = find_script_command(cmd)) {
    std::vector<std::string> args(w.begin() + 1, w.end());
    return (*ext)(engine_, args, error);
  }
  error = "unknown command \"" + cmd + "\"";
  return false;
}

}  // namespace app

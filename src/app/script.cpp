// Scenario script interpreter: reads the lines and looks each command up in the command table;
// the commands themselves register from the folders they belong to.
#include "app/script.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "platform/core/reflection.h"
#include "platform/core/script_commands.h"
#include "platform/services/device.h"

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

void collect_by_name(SceneObject* o, const std::string& name, std::vector<SceneObject*>& out) {
  if (o->name() == name) out.push_back(o);
  for (SceneObject* c : o->children()) collect_by_name(c, name, out);
}

// The runner's own commands: the clock, printing and other script files.
bool cmd_wait(ScriptContext& ctx, std::string& error) {
  Engine& e = ctx.engine();
  const std::vector<std::string>& w = ctx.words();
  if (!ctx.need(1, error)) return false;
  double s = 0;
  if (!parse_script_seconds(w[1], s, error)) return false;
  if (!ctx.frames(std::lround(s / ScriptRunner::kFrame)))
    return ctx.stopped() || e.device().quit_requested() ? true : false;
  return ctx.check_load_errors(error);
}

bool cmd_frames(ScriptContext& ctx, std::string& error) {
  const std::vector<std::string>& w = ctx.words();
  if (!ctx.need(1, error)) return false;
  long n = 0;
  if (!parse_script_frames(w[1], n, error)) return false;
  ctx.frames(n);
  return ctx.check_load_errors(error);
}

bool cmd_echo(ScriptContext& ctx, std::string&) {
  ctx.print(ctx.rest(1));
  return true;
}

bool cmd_include(ScriptContext& ctx, std::string& error) {
  if (!ctx.need(1, error)) return false;
  const bool ok = ctx.include(ctx.rest(1), error);
  if (!ok) error = "\n  " + error;
  return ok;
}

[[maybe_unused]] const bool cmd_wait_registered_0 =
    platform::register_script_command("wait", platform::ContextScriptCommand(cmd_wait));
[[maybe_unused]] const bool cmd_frames_registered_0 =
    platform::register_script_command("frames", platform::ContextScriptCommand(cmd_frames));
[[maybe_unused]] const bool cmd_echo_registered_0 =
    platform::register_script_command("echo", platform::ContextScriptCommand(cmd_echo));
[[maybe_unused]] const bool cmd_include_registered_0 =
    platform::register_script_command("include", platform::ContextScriptCommand(cmd_include));

}  // namespace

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

void ScriptRunner::wait_for_background() {
  // Game time does not run on while the game waits for work it started (answers, cache writes,
  // decodes, a parse): how long those take depends on the machine, and the run must not. A server
  // that never answers holds a frame up only this long in real time.
  constexpr auto kBound = std::chrono::seconds(20);
  const auto until = std::chrono::steady_clock::now() + kBound;
  while (engine_.background_work_unfinished() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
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
    if (wait_for_background_) {
      wait_for_background();
    } else if (engine_.web_in_flight()) {
      // The fixed clock outruns real transfers by far; while a request is out, give the network
      // a little real time per frame so a download takes about as long in game time as it would.
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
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
  // The folder includes are looked up in, for this file's lines; an include's own lines change it.
  const std::string dir = std::filesystem::path(name).parent_path().string();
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
      dir_ = dir;
      ok = run_line(words, trimmed, err);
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

bool ScriptRunner::run_line(const std::vector<std::string>& words, const std::string& raw, std::string& error) {
  const ContextScriptCommand* command = find_script_command(words[0]);
  if (!command) return error = "unknown command \"" + words[0] + "\"", false;
  words_ = &words;
  raw_ = &raw;
  return (*command)(*this, error);
}

// [SECTION] What the commands see of the runner

std::string ScriptRunner::rest(size_t n) const {
  return rest_after(*raw_, n);
}

bool ScriptRunner::stopped() const {
  return hit_limit_ || engine_.device().quit_requested();
}

bool ScriptRunner::check_load_errors(std::string& error) {
  if (fail_on_load_errors_ && !engine_.load_errors().empty()) {
    error = "scene load errors:\n  ";
    for (auto& e : engine_.load_errors()) error += e + "\n  ";
    engine_.clear_load_errors();
    return false;
  }
  return true;
}

void ScriptRunner::print(const std::string& line) {
  if (out_)
    out_(line);
  else
    std::cout << line << std::endl;
}

bool ScriptRunner::include(const std::string& file, std::string& error) {
  // error_code forms: a name the file system refuses (too long, say) is just not there.
  auto exists = [](const std::string& f) {
    std::error_code ec;
    return std::filesystem::exists(f, ec);
  };
  std::string p = file;
  if (!exists(p) && exists(dir_ + "/" + p)) p = dir_ + "/" + p;
  if (!exists(p) && exists(engine_.asset_path("walkthroughs/" + p))) p = engine_.asset_path("walkthroughs/" + p);
  if (include_depth_ > 8) {
    error = "includes nest too deep";
    return false;
  }
  ++include_depth_;
  const bool ok = run_file(p, error);
  --include_depth_;
  return ok;
}

}  // namespace app

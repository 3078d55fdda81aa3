// The bindings table, its checks and the words for it; see KeyBindings.h.
#include "frontend/KeyBindings.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/services/settings_store.h"

namespace KeyBindings {

// Maps a fixed table of actions to key names, with the settings store holding only the player's
// own choices. Reads go through key(), which checks the stored name and falls back to the table's
// default; bind and reset change the store, flush it, then call apply to copy the results into the
// engine's settings. The table is a static that never changes, so pointers from find stay valid.
const std::vector<Action>& all() {
  static const std::vector<Action> kAll = {
      {"forward", "OptionsKeyForward", "w", "Walk forward"}, {"back", "OptionsKeyBackward", "s", "Walk back"},
      {"left", "OptionsKeyLeft", "a", "Walk left"},          {"right", "OptionsKeyRight", "d", "Walk right"},
      {"run", "OptionsKeyRun", "left shift", "Run"},         {"use", "OptionsKeyUse", "return", "Use a zone"},
  };
  return kAll;
}

const Action* find(const std::string& action) {
  for (const Action& a : all())
    if (action == a.name) return &a;
  return nullptr;
}

bool is_bindable(const std::string& key) {
  // Single characters must be lower case or digits: "w" passes, "W" does not. The cast matters
  // because a negative char passed to these functions is undefined behaviour.
  if (key.size() == 1)
    return std::islower(static_cast<unsigned char>(key[0])) || std::isdigit(static_cast<unsigned char>(key[0]));
  static const char* kNamed[] = {"space",    "left shift", "right shift", "left ctrl", "right ctrl",
                                 "left alt", "right alt",  "tab",         "return",    "backspace"};
  for (const char* n : kNamed)
    if (key == n) return true;
  return false;
}

std::string key(platform::Engine& engine, const std::string& action) {
  const Action* a = find(action);
  if (!a) return "";
  platform::SettingsStore& store = engine.store();
  if (!store.has_key(a->store_key)) return a->def;
  const std::string k = store.get_string(a->store_key);
  if (is_bindable(k)) return k;
  // One line per bad value, not per read: hints ask every frame.
  static std::mutex mutex;
  // Remembers the last bad value reported per store key, so a different bad value is logged again;
  // the mutex guards this map, which all callers share.
  static std::map<std::string, std::string> told;
  std::lock_guard lock(mutex);
  auto [it, fresh] = told.try_emplace(a->store_key, k);
  if (fresh || it->second != k) {
    it->second = k;
    engine.log().info(std::string("options: ") + a->store_key + " holds \"" + k +
                      "\", not a key that can be bound; using \"" + a->def + "\"");
  }
  return a->def;
}

bool bind(platform::Engine& engine, const std::string& action, const std::string& k) {
  const Action* a = find(action);
  if (!a || !is_bindable(k)) return false;
  // Read before anything is written, since the loop hands this key to the action that loses k.
  // With the defaults, binding "forward" to "s" gives "back" the "w", then stores "s" for
  // "forward".
  const std::string old = key(engine, action);
  platform::SettingsStore& store = engine.store();
  for (const Action& other : all())
    if (other.name != action && key(engine, other.name) == k) store.set_string(other.store_key, old);
  store.set_string(a->store_key, k);
  store.flush();
  apply(engine);
  return true;
}

void reset(platform::Engine& engine) {
  // Erasing is enough, because key() returns the default when nothing is stored; apply then
  // replaces the old names in the engine's settings.
  for (const Action& a : all()) engine.store().erase(a.store_key);
  engine.store().flush();
  apply(engine);
}

void apply(platform::Engine& engine) {
  platform::Settings& s = engine.service<platform::Settings>();
  for (const Action& a : all()) s.set(std::string("input.key.") + a.name, key(engine, a.name));
}

std::string display_name(const std::string& k) {
  if (k == "return") return "Enter";
  std::string out = k;
  bool start = true;
  for (char& c : out) {
    if (start) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A space makes the next letter a capital, so "left shift" becomes "Left Shift".
    start = c == ' ';
  }
  return out;
}

std::string fill_in(platform::Engine& engine, const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '{') {
      const size_t close = text.find('}', i);
      if (close != std::string::npos)
        if (const Action* a = find(text.substr(i + 1, close - i - 1))) {
          // For "{use}" with the default key, close is 4, the name is "use", "Enter" is appended
          // and i moves to 5.
          out += display_name(key(engine, a->name));
          i = close + 1;
          continue;
        }
      // An unknown name or an unclosed brace stays as written: only the "{" is copied, and
      // scanning resumes right after it, so a valid name further on is still replaced.
      out += text[i++];
      continue;
    }
    // Hints are read every frame: the words up to the next name go in at once.
    const size_t next = std::min(text.find('{', i), text.size());
    // When no brace is left, find gives npos and min turns it into the text's size, so the tail is
    // copied and the loop ends.
    out.append(text, i, next - i);
    i = next;
  }
  return out;
}

}  // namespace KeyBindings

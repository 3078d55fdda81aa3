// The keyboard keys the player has bound to walking, running and using a zone, kept in the
// settings store under keys of their own ("OptionsKey..." holding a key's name, as "w" or
// "left shift") and written into the engine's settings ("input.key.<action>"), which the hosts
// read every frame. The arrow keys always walk and move the focus, Enter always presses in the
// menus and Escape is always back, so a bad binding can never lock the player out.
#pragma once
#include <string>
#include <vector>

namespace platform {
class Engine;
}

namespace KeyBindings {

struct Action {
  const char* name;       // "forward", "back", "left", "right", "run", "use"
  const char* store_key;  // where the player's choice is kept
  const char* def;        // the key it has until the player changes it
  const char* label;      // what the settings screen calls it
};

const std::vector<Action>& all();
const Action* find(const std::string& action);

// Whether the player may bind this key name (letters, digits, space, the shift, ctrl and alt
// keys, tab, return, backspace); the fixed keys above are not among them.
bool is_bindable(const std::string& key);

// The bound key; the default when nothing is stored or the stored name is not a bindable key
// (logged once per bad value and run).
std::string key(platform::Engine& engine, const std::string& action);

// Binds the key to the action and applies it at once. A key that was on another action moves
// here and that action takes this one's old key, so no key does two things. False (and nothing
// changes) for an unknown action or a key that cannot be bound.
bool bind(platform::Engine& engine, const std::string& action, const std::string& key);

// Back to the defaults.
void reset(platform::Engine& engine);

// Writes every binding into the engine's settings.
void apply(platform::Engine& engine);

// A key as the screen names it: "W", "Left Shift", "Enter", "Space".
std::string display_name(const std::string& key);

// The text with "{forward}", "{back}", "{left}", "{right}", "{run}" and "{use}" replaced by the
// names of the keys bound to them.
std::string fill_in(platform::Engine& engine, const std::string& text);

}  // namespace KeyBindings

// The level-key rule shared by the gameplay scene (which writes the key of the next level on a
// win) and level selection (which writes it on an unlock by ad and reads it to open buttons).
#include "frontend/SettingsKeys.h"

namespace SettingsKeys {

std::string LevelKey(int n) { return "Level" + std::to_string(n); }

}  // namespace SettingsKeys

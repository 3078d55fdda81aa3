// The level-key rule shared by the gameplay scene (which writes the key of the next level on a
// win) and level selection (which writes it on an unlock by ad and reads it to open buttons).
#include "shared/SettingsKeys.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/services/settings_store.h"

namespace SettingsKeys {

std::string LevelKey(int n) {
  return "Level" + std::to_string(n);
}

int AddMoney(platform::SettingsStore& store, int amount) {
  const int64_t sum = int64_t{store.get_int(CurrentMoney)} + amount;
  const int balance =
      static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  store.set_int(CurrentMoney, balance);
  return balance;
}

}  // namespace SettingsKeys

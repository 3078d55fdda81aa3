// Two scenario-script commands for the level walkthroughs and the autoplay:
//   level-start        marks the running level's cash and game time
//   expect-level-won   the win dialog is open, the level paid 100 and unlocked the next level;
//                      prints one line with the level's game time
#include <cstdio>
#include <iostream>
#include <optional>

#include "gameplay/GameManager.h"
#include "platform/core/engine.h"
#include "platform/core/script_commands.h"
#include "platform/services/settings_store.h"
#include "shared/SettingsKeys.h"

namespace {

// Snapshot that the second command compares against: money and time are readings at the start, so
// the results are differences.
struct LevelMark {
  int level;
  int money;
  double time;
};
// Empty until level-start runs; a repeated level-start overwrites it, and only a passed check
// empties it.
std::optional<LevelMark> mark;

// On null it also fills error, so callers just return false.
GameManager* live_manager(std::string& error) {
  if (!GameManager::instance) error = "no live GameManager: load the gameplay scene first";
  return GameManager::instance;
}

// Initialising this bool performs the registration during static initialisation; its value is
// never read.
[[maybe_unused]] const bool level_start_registered = platform::register_script_command(
    "level-start", [](platform::Engine& e, const std::vector<std::string>&, std::string& error) {
      GameManager* gm = live_manager(error);
      if (!gm) return false;
      mark = LevelMark{gm->CurrentLevel, e.store().get_int(SettingsKeys::CurrentMoney), e.time()};
      return true;
    });

[[maybe_unused]] const bool level_won_registered = platform::register_script_command(
    "expect-level-won", [](platform::Engine& e, const std::vector<std::string>&, std::string& error) {
      GameManager* gm = live_manager(error);
      if (!gm) return false;
      // The empty test comes first because it guards the dereference. A mark taken in level 2 is
      // refused once CurrentLevel is 3.
      if (!mark || mark->level != gm->CurrentLevel) {
        error = "no level-start for level " + std::to_string(gm->CurrentLevel);
        return false;
      }
      if (!gm->GameWinDialog || !gm->GameWinDialog->active_self()) {
        error = "the win dialog is not open";
        return false;
      }
      // Exact difference: 250 at the start needs 350 now; 340 fails with "paid 90".
      const int paid = e.store().get_int(SettingsKeys::CurrentMoney) - mark->money;
      if (paid != 100) {
        error = "the level paid " + std::to_string(paid) + ", not 100";
        return false;
      }
      const std::string next = SettingsKeys::LevelKey(gm->CurrentLevel + 1);
      if (e.store().get_int(next) != 1) {
        error = "\"" + next + "\" was not written";
        return false;
      }
      // snprintf cuts off at the buffer size, so a long time cannot overrun it.
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.1f", e.time() - mark->time);
      std::cout << "level " << gm->CurrentLevel << " won in " << seconds << " s of game time" << std::endl;
      // A pass uses up the mark, so the next check needs its own level-start; the failure returns
      // above keep it, so the check can be repeated.
      mark.reset();
      return true;
    });

}  // namespace

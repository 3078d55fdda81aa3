// The single table of every key the game keeps in the settings store, and the one rule that
// names the level keys. Every reader and writer uses these names; never spell a key inline.
#pragma once
#include <string>

namespace platform {
class SettingsStore;
}

namespace SettingsKeys {

// Progress and menu keys; all persist for the life of the installation.
inline constexpr const char* CurrentMoney = "CurrentMoney";          // int: cash balance
inline constexpr const char* CurrentCharacter = "CurrentCharacter";  // int: 0 first mechanic, 1 second
inline constexpr const char* Character2 = "Character2";              // string, presence = second mechanic owned
inline constexpr const char* SelectedLevel = "SelectedLevel";        // int: level 0..9 the gameplay scene runs
inline constexpr const char* Mode = "Mode";                          // string: "Summer" or "Winter"
inline constexpr const char* UnlockEpisodeTwo = "UnlockEpisodeTwo";  // int: 1 = second episode unlocked
inline constexpr const char* Volume_ = "Volume_";  // int: 1 = sound on; trailing underscore is part of the key

// Advertising keys; most are rewritten by the ad bootstrap at every launch.
inline constexpr const char* banner = "banner";        // int: 0 none, 1 smart banner, 2 top banner
inline constexpr const char* Hbanner = "Hbanner";      // int: 1 while the screen keeps the banner hidden
inline constexpr const char* Hbannerr = "Hbannerr";    // int: banner copy re-created (doubled letter is the key)
inline constexpr const char* TwoAds = "2ads";          // int: reset at launch, never read
inline constexpr const char* refresh = "refresh";      // int: one-time guard per launch
inline constexpr const char* disapleit = "disapleit";  // int: one-time guard for the banner re-ordering
inline constexpr const char* IsFamily = "IsFamily";    // int: 1 = family build, no in-house ads
inline constexpr const char* AmazonAds = "AmazonAds";  // int: 1 Amazon flavour, 0 Google Play
inline constexpr const char* Show_Ads = "Show_Ads";    // int: 1 = interstitials allowed
inline constexpr const char* POP = "POP";              // int: the main menu has been left once
inline constexpr const char* MGRU = "MGRU";            // int: 1 = neutral build, no rate-us prompt
inline constexpr const char* update = "update";        // int: one-time guard for the banner layout fix

// Stored value of Character2 once bought.
inline constexpr const char* kPurchased = "Purchased";

// Levels are numbered 0..9; level 0 has no key and is always playable.
inline constexpr int kLevelCount = 10;

// The key that marks level n playable: "Level" + n in plain decimal ("Level1" ... "Level10").
// The key's existence is the fact, whatever value it holds.
std::string LevelKey(int n);

// Adds `amount` (negative to spend) to "CurrentMoney" and returns the new balance. The balance
// stops at the ends of the 32-bit range instead of wrapping: a rich player never turns broke.
int AddMoney(platform::SettingsStore& store, int amount);

}  // namespace SettingsKeys

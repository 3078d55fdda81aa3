// The player's options (volumes, speech, subtitles, graphics, full screen, vibration): kept in the
// settings store under keys of their own and applied to the engine's settings, which the hosts'
// mixer and renderer read every frame. A resident behaviour applies them when the game starts and
// watches frame times for the "auto" graphics choice.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"

namespace platform {
class Engine;
}

namespace GameOptions {

struct Option {
  const char* key;    // store key
  int min, max, def;  // range of the stored int and its default
  const char* label;  // what the settings screen calls it
};

inline constexpr const char* MusicVolume = "OptionsMusicVolume";      // int 0..100, percent
inline constexpr const char* EffectsVolume = "OptionsEffectsVolume";  // int 0..100
inline constexpr const char* SpeechVolume = "OptionsSpeechVolume";    // int 0..100
inline constexpr const char* Speech = "OptionsSpeech";                // int 1 = lines spoken
inline constexpr const char* Subtitles = "OptionsSubtitles";          // int 1 = lines shown
inline constexpr const char* SubtitleSize = "OptionsSubtitleSize";    // int 0 small, 1 medium, 2 large
inline constexpr const char* Quality = "OptionsQuality";              // int 0 auto, 1 low, 2 medium, 3 high
inline constexpr const char* Fullscreen = "OptionsFullscreen";        // int 1 = full screen (desktop)
inline constexpr const char* Vibration = "OptionsVibration";          // int 1 = vibrate (phones)

const std::vector<Option>& all();
const Option* find(const std::string& key);

// The stored value, or the default when it is missing or out of range (logged once per key and run).
int get(platform::Engine& engine, const std::string& key);
// Stores the value (clamped to its range) and applies every option at once.
void set(platform::Engine& engine, const std::string& key, int value);
// Writes every option into the engine's settings.
void apply(platform::Engine& engine);

// The names of the graphics choices; the renderer settings of one (1 low, 2 medium, 3 high).
const char* quality_name(int quality);
void apply_graphics(platform::Engine& engine, int quality);
const char* subtitle_size_name(int size);
float subtitle_scale(int size);

// Removes the player's progress (levels, cash, mechanics, choices); options and ad keys stay.
void reset_progress(platform::Engine& engine);

}  // namespace GameOptions

// Kept in every engine: applies the options before the first frame, then, while graphics is on
// "auto", steps down to a lighter preset when frames are slow.
class OptionsApplier : public platform::Behaviour {
  TORVANE_TYPE(OptionsApplier)
 public:
  void start() override;
  void update() override;

 private:
  std::vector<float> frame_ms_;
  int auto_level_ = 0;  // 0 as configured; 1 medium; 2 low
  // The stored graphics choice, read again only when the store may have changed.
  int quality_ = 0;
  uint64_t quality_generation_ = 0;
};

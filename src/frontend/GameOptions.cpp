// The options table, its checks and what each option sets; see GameOptions.h.
#include "frontend/GameOptions.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "frontend/KeyBindings.h"
#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/services/settings_store.h"
#include "shared/SettingsKeys.h"

void OptionsApplier::reflect(platform::TypeBuilder<OptionsApplier>&) {}
TORVANE_REGISTER(OptionsApplier)
[[maybe_unused]] static const bool kResident = platform::Engine::add_resident_type("OptionsApplier");

namespace GameOptions {

const std::vector<Option>& all() {
  static const std::vector<Option> kAll = {
      {MusicVolume, 0, 100, 70, "Music"},
      {EffectsVolume, 0, 100, 100, "Effects"},
      {SpeechVolume, 0, 100, 100, "Speech volume"},
      {Speech, 0, 1, 1, "Speech"},
      {Subtitles, 0, 1, 1, "Subtitles"},
      {SubtitleSize, 0, 2, 1, "Subtitle size"},
      {Quality, 0, 3, 0, "Graphics"},
      {Fullscreen, 0, 1, 0, "Full screen"},
      {Vibration, 0, 1, 1, "Vibration"},
  };
  return kAll;
}

const Option* find(const std::string& key) {
  for (const Option& o : all())
    if (key == o.key) return &o;
  return nullptr;
}

int get(platform::Engine& engine, const std::string& key) {
  const Option* o = find(key);
  if (!o) return 0;
  platform::SettingsStore& store = engine.store();
  if (!store.has_key(key)) return o->def;
  const int v = store.get_int(key);
  if (v >= o->min && v <= o->max) return v;
  // One line per bad value, not per read: the screens ask every frame.
  static std::mutex mutex;
  static std::map<std::string, int> told;
  std::lock_guard lock(mutex);
  auto [it, fresh] = told.try_emplace(key, v);
  if (fresh || it->second != v) {
    it->second = v;
    engine.log().info("options: " + key + " holds " + std::to_string(v) + ", not " + std::to_string(o->min) + " to " +
                      std::to_string(o->max) + "; using " + std::to_string(o->def));
  }
  return o->def;
}

void set(platform::Engine& engine, const std::string& key, int value) {
  const Option* o = find(key);
  if (!o) return;
  engine.store().set_int(key, std::clamp(value, o->min, o->max));
  apply(engine);
}

const char* quality_name(int quality) {
  static const char* kNames[] = {"Auto", "Low", "Medium", "High"};
  return kNames[std::clamp(quality, 0, 3)];
}

const char* subtitle_size_name(int size) {
  static const char* kNames[] = {"Small", "Medium", "Large"};
  return kNames[std::clamp(size, 0, 2)];
}

float subtitle_scale(int size) {
  return size <= 0 ? 0.8f : size == 1 ? 1.0f : 1.3f;
}

// The renderer's own settings that each graphics choice stands for (1 low .. 3 high).
void apply_graphics(platform::Engine& engine, int quality) {
  platform::Settings& s = engine.service<platform::Settings>();
  struct Preset {
    bool shadows;
    int shadow_map_size;
    int msaa;
    bool soft_particles;
    double render_scale;  // share of the screen's pixels the 3D pass draws
  };
  static constexpr Preset kPresets[] = {
      {false, 512, 0, false, 0.6}, {true, 1024, 0, false, 0.85}, {true, 2048, 4, true, 1.0}};
  const Preset& p = kPresets[std::clamp(quality, 1, 3) - 1];
  s.set("shell.shadows", p.shadows);
  s.set("shell.shadow_map_size", p.shadow_map_size);
  s.set("shell.msaa", p.msaa);
  s.set("shell.soft_particles", p.soft_particles);
  s.set("shell.render_scale", p.render_scale);
}

void apply(platform::Engine& engine) {
  platform::Settings& s = engine.service<platform::Settings>();
  s.set("audio.music_volume", get(engine, MusicVolume) / 100.0);
  s.set("audio.effects_volume", get(engine, EffectsVolume) / 100.0);
  s.set("audio.speech_volume", get(engine, Speech) ? get(engine, SpeechVolume) / 100.0 : 0.0);
  s.set("ui.subtitles", get(engine, Subtitles) == 1);
  s.set("ui.subtitle_scale", subtitle_scale(get(engine, SubtitleSize)));
  s.set("device.vibration", get(engine, Vibration) == 1);
  // Full screen and graphics keep what the deployment's settings say until the player chooses.
  if (engine.store().has_key(Fullscreen)) s.set("shell.fullscreen", get(engine, Fullscreen) == 1);
  if (const int q = get(engine, Quality); q != 0) apply_graphics(engine, q);
  KeyBindings::apply(engine);
}

void reset_progress(platform::Engine& engine) {
  platform::SettingsStore& store = engine.store();
  for (const char* key : {SettingsKeys::CurrentMoney, SettingsKeys::CurrentCharacter, SettingsKeys::Character2,
                          SettingsKeys::SelectedLevel, SettingsKeys::UnlockEpisodeTwo})
    store.erase(key);
  for (int n = 1; n <= SettingsKeys::kLevelCount; ++n) store.erase(SettingsKeys::LevelKey(n));
  store.flush();
  engine.log().info("options: progress reset");
}

}  // namespace GameOptions

void OptionsApplier::start() {
  GameOptions::apply(engine());
}

// "Auto" graphics: after a few seconds of frames, a median over 33 ms (under 30 frames a
// second) steps down one preset, at most twice. It never steps up: a cutscene or a loading
// screen is not a reason to turn shadows back on mid-level.
void OptionsApplier::update() {
  platform::Engine& e = engine();
  // Asked every frame: the keys are made once, and the store is read again only when it changed.
  static const std::string kQuality = GameOptions::Quality, kAuto = "options.auto_graphics";
  if (auto_level_ >= 2) return;
  if (const uint64_t g = e.store().generation(); g != quality_generation_) {
    quality_generation_ = g;
    quality_ = GameOptions::get(e, kQuality);
  }
  if (quality_ != 0) return;
  // Benchmarks measure the renderer as configured.
  if (!e.service<platform::Settings>().get_bool(kAuto, true)) return;
  if (e.unscaled_time() < 3) return;
  frame_ms_.push_back(static_cast<float>(e.unscaled_delta_time() * 1000));
  if (frame_ms_.size() < 120) return;
  std::nth_element(frame_ms_.begin(), frame_ms_.begin() + 60, frame_ms_.end());
  const float median = frame_ms_[60];
  frame_ms_.clear();
  if (median <= 33) return;
  ++auto_level_;
  const int preset = auto_level_ == 1 ? 2 : 1;  // medium, then low
  GameOptions::apply_graphics(e, preset);
  e.log().info("options: frames take " + std::to_string(static_cast<int>(median)) + " ms; graphics set to " +
               GameOptions::quality_name(preset));
}

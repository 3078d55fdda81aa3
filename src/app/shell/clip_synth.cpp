// Synthesized sound clips; see clip_synth.h.
#include "app/shell/clip_synth.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "app/shell/synth_noise.h"

namespace shell {
namespace {

// Computes short sound effects as mono float samples from filtered noise, sines and simple waves,
// and maps free-form clip names to a kind by substring. synthesize_clip picks one builder; the
// builder sizes its buffer from the sample rate, fills it sample by sample, tapers both ends and
// scales the result to a chosen peak as its last step. Filters, phases and noise generators are
// locals of a builder, so calls share no state. The mixer builds its clips once, at its own rate,
// and plays them from memory.
constexpr float kTwoPi = 6.28318530717958647692f;

// One-pole low-pass; cutoff in Hz.
class LowPass {
 public:
  // For a positive cutoff the coefficient stays between 0 and 1, so the filter cannot run away. At
  // 44100 Hz a 220 Hz cutoff gives about 0.03, a 7000 Hz one about 0.63.
  LowPass(float cutoff, int rate) : a_(1.0f - std::exp(-kTwoPi * cutoff / static_cast<float>(rate))) {}
  // Each call advances the filter by one sample, so the output depends on how often and in what
  // order it is called.
  float operator()(float x) { return y_ += a_ * (x - y_); }

 private:
  float a_;
  float y_ = 0;
};

// Fades in and out over `fade` seconds so looped and cut-off clips start and end at zero.
float edge_envelope(size_t i, size_t n, int rate, float fade_in, float fade_out) {
  float t = static_cast<float>(i) / static_cast<float>(rate);
  // The subtraction is unsigned, so i must not exceed n.
  float left = static_cast<float>(n - i) / static_cast<float>(rate);
  // The lowest ramp wins: where the two fades overlap in a very short clip, the level never
  // reaches 1. Both fade lengths must be above zero, as t / fade_in is 0 / 0 at the first sample
  // otherwise.
  return std::min({1.0f, t / fade_in, left / fade_out});
}

void normalize(std::vector<float>& s, float peak) {
  float m = 0;
  for (float v : s) m = std::max(m, std::fabs(v));
  // A silent or empty buffer stays as it is, which avoids dividing by zero. Since a loudest sample
  // of 0.2 with peak 0.35 scales everything by 1.75, the weights inside a builder set only the
  // balance between its layers.
  if (m > 0)
    for (float& v : s) v *= peak / m;
}

std::vector<float> spray(int rate) {
  const size_t n = static_cast<size_t>(rate) * 2;
  std::vector<float> s(n);
  Noise noise(7);
  LowPass low(7000, rate), body(2500, rate);
  for (size_t i = 0; i < n; ++i) {
    float x = noise.next();
    float hiss = low(x) - body(x);  // band between the two cutoffs: a can's hiss
    float t = static_cast<float>(i) / static_cast<float>(rate);
    // Swings between 0.7 and 1.0 six times a second. Two seconds hold 12 whole swings, so the
    // flutter carries on evenly when the clip loops.
    float flutter = 0.85f + 0.15f * std::sin(kTwoPi * 6.0f * t);
    s[i] = hiss * flutter * edge_envelope(i, n, rate, 0.04f, 0.05f);
  }
  normalize(s, 0.35f);
  return s;
}

std::vector<float> weld(int rate) {
  const size_t n = static_cast<size_t>(rate) * 2;
  std::vector<float> s(n);
  Noise noise(11), gate(23);
  LowPass low(5000, rate);
  // 220 samples at 44100 Hz. The rate must be at least 200, or this is zero and the modulo below
  // divides by it.
  const size_t burst = static_cast<size_t>(rate / 200);  // 5 ms crackles
  float level = 0;
  for (size_t i = 0; i < n; ++i) {
    // The level holds for a whole burst, and the gate has its own generator so that its draws
    // leave the hiss sequence alone. The 0.05 keeps a faint hiss between crackles.
    if (i % burst == 0) level = gate.next() > 0.1f ? 0.3f + 0.7f * std::fabs(gate.next()) : 0.05f;
    float t = static_cast<float>(i) / static_cast<float>(rate);
    float hum = 0.12f * (std::sin(kTwoPi * 100.0f * t) > 0 ? 1.0f : -1.0f);
    s[i] = (low(noise.next()) * level + hum * 0.3f) * edge_envelope(i, n, rate, 0.02f, 0.05f);
  }
  normalize(s, 0.4f);
  return s;
}

std::vector<float> screw(int rate) {
  // Multiplying before dividing keeps the 1.2 seconds exact in integers: 44100 gives 52920
  // samples.
  const size_t n = static_cast<size_t>(rate) * 6 / 5;
  std::vector<float> s(n);
  Noise noise(5);
  LowPass low(3500, rate);
  const float clicks_per_second = 14;
  for (size_t i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(rate);
    float since_click = std::fmod(t, 1.0f / clicks_per_second);
    // Clicks come about 71 ms apart and decay over 6 ms, so one has died away before the next
    // restarts the envelope.
    float click = std::exp(-since_click / 0.006f) * low(noise.next());
    float phase = std::fmod(t * 320.0f, 1.0f);
    // A 320 Hz sawtooth whose level moves between 0.03 and 0.15 at the click rate, so motor and
    // ratchet sound like one tool.
    float whine = (phase * 2 - 1) * 0.15f * (0.6f + 0.4f * std::sin(kTwoPi * clicks_per_second * t));
    s[i] = (click + whine) * edge_envelope(i, n, rate, 0.01f, 0.04f);
  }
  normalize(s, 0.4f);
  return s;
}

std::vector<float> lift(int rate) {
  const size_t n = static_cast<size_t>(rate) * 5 / 2;
  std::vector<float> s(n);
  Noise noise(3);
  LowPass tone(400, rate), air(900, rate);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    float u = static_cast<float>(i) / static_cast<float>(n);
    float freq = 70.0f + 25.0f * u;  // the pump works harder as the car rises
    // The pitch changes along the clip, so the phase is summed step by step; multiplying time by
    // the current frequency would sweep too far.
    phase += static_cast<double>(freq) / rate;
    float saw = static_cast<float>(phase - std::floor(phase)) * 2 - 1;
    s[i] = (tone(saw) + 0.25f * air(noise.next())) * edge_envelope(i, n, rate, 0.1f, 0.3f);
  }
  normalize(s, 0.35f);
  return s;
}

std::vector<float> click(int rate) {
  const size_t n = static_cast<size_t>(rate) * 6 / 100;
  std::vector<float> s(n);
  Noise noise(13);
  for (size_t i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(rate);
    float tick = std::sin(kTwoPi * 1800.0f * t) * std::exp(-t / 0.008f);
    // Noise is drawn only during the first 3 ms and fades linearly to zero, so the snap ends
    // without a jump.
    float snap = t < 0.003f ? noise.next() * (1 - t / 0.003f) : 0;
    s[i] = (tick + 0.5f * snap) * edge_envelope(i, n, rate, 0.0005f, 0.005f);
  }
  normalize(s, 0.5f);
  return s;
}

// A rubber sole on concrete: a low thud and a short scuff, a little different each time it is
// built (the mixer plays one copy, so the variety is between the walk and the run).
std::vector<float> footstep(int rate) {
  const size_t n = static_cast<size_t>(rate) * 18 / 100;
  std::vector<float> s(n);
  Noise noise(41);
  LowPass thud(220, rate), scuff(2400, rate);
  for (size_t i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(rate);
    float x = noise.next();
    // The thud decays over 30 ms and the scuff over 50 ms, so the grit outlasts it: at 0.1 s their
    // factors are about 0.04 and 0.14.
    float low = thud(x) * 6.0f * std::exp(-t / 0.03f);
    float grit = (scuff(x) - thud(x)) * std::exp(-t / 0.05f) * 0.6f;
    s[i] = (low + grit) * edge_envelope(i, n, rate, 0.002f, 0.02f);
  }
  normalize(s, 0.35f);
  return s;
}

// A car door or bonnet shutting: the latch's click, then the panel's low boom.
std::vector<float> door(int rate) {
  const size_t n = static_cast<size_t>(rate) * 45 / 100;
  std::vector<float> s(n);
  Noise noise(17);
  LowPass body(300, rate), latch(5000, rate);
  for (size_t i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(rate);
    float x = noise.next();
    float boom = (body(x) * 5.0f + 0.6f * static_cast<float>(std::sin(kTwoPi * 62.0f * t))) * std::exp(-t / 0.09f);
    // The latch shares the boom's noise sample but is heard for 12 ms only, leaving the boom to
    // ring on with its 90 ms decay.
    float click = t < 0.012f ? latch(x) * (1 - t / 0.012f) : 0.0f;
    s[i] = (boom + click) * edge_envelope(i, n, rate, 0.001f, 0.05f);
  }
  normalize(s, 0.5f);
  return s;
}

// A wheel or a part set in place: a metal knock with a short ring.
std::vector<float> clunk(int rate) {
  const size_t n = static_cast<size_t>(rate) * 35 / 100;
  std::vector<float> s(n);
  Noise noise(19);
  LowPass knock(900, rate);
  for (size_t i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(rate);
    // The two partials are not in a whole-number ratio (about 2.6), which makes the ring metallic
    // rather than a musical note.
    float ring = 0.35f * static_cast<float>(std::sin(kTwoPi * 523.0f * t) + 0.6 * std::sin(kTwoPi * 1370.0f * t)) *
                 std::exp(-t / 0.08f);
    float hit = knock(noise.next()) * 4.0f * std::exp(-t / 0.02f);
    s[i] = (ring + hit) * edge_envelope(i, n, rate, 0.001f, 0.05f);
  }
  normalize(s, 0.45f);
  return s;
}

// Two bell tones over a rattle of coins: cash earned.
std::vector<float> cash(int rate) {
  const size_t n = static_cast<size_t>(rate) * 7 / 10;
  std::vector<float> s(n);
  Noise noise(31);
  LowPass dull(6000, rate);
  for (size_t i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(rate);
    float bell = 0;
    // Each bell's sine starts from its own onset, at phase zero, so the second enters without a
    // click while the first is still at about 0.61 of its level.
    for (auto [at, f] : {std::pair{0.0f, 1568.0f}, std::pair{0.09f, 2093.0f}})
      if (t >= at) bell += static_cast<float>(std::sin(kTwoPi * f * (t - at))) * std::exp(-(t - at) / 0.18f);
    // Opens for the first 15% of each 1/23 s, about 6.5 ms, which chops the noise into separate
    // clinks.
    float coins = std::fmod(t * 23.0f, 1.0f) < 0.15f ? dull(noise.next()) * std::exp(-t / 0.25f) : 0.0f;
    s[i] = (0.6f * bell + 0.5f * coins) * edge_envelope(i, n, rate, 0.002f, 0.08f);
  }
  normalize(s, 0.45f);
  return s;
}

// Notes of a short tune: frequency, start and length in seconds; a soft square with a bell's decay.
std::vector<float> tune(int rate, float seconds, std::initializer_list<std::array<float, 3>> notes, float peak) {
  const size_t n = static_cast<size_t>(static_cast<float>(rate) * seconds);
  std::vector<float> s(n, 0.0f);
  LowPass soft(3500, rate);
  for (size_t i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(rate);
    float v = 0;
    for (const auto& [f, at, len] : notes) {
      // Notes may overlap and are summed. By 0.3 s past its length a note's release factor is down
      // to about 0.007, so dropping it there is not heard.
      if (t < at || t > at + len + 0.3f) continue;
      float u = t - at;
      // A 10 ms attack, a decay that leaves about 0.29 at the note's nominal end, then a faster 60
      // ms release from there on.
      float env =
          std::min(1.0f, u / 0.01f) * std::exp(-u / (len * 0.8f)) * (u > len ? std::exp(-(u - len) / 0.06f) : 1.0f);
      float phase = std::fmod(f * u, 1.0f);
      v += env * ((phase < 0.5f ? 0.5f : -0.5f) + 0.5f * static_cast<float>(std::sin(kTwoPi * f * u)));
    }
    s[i] = soft(v) * edge_envelope(i, n, rate, 0.002f, 0.1f);
  }
  normalize(s, peak);
  return s;
}

// Rising major arpeggio to a held chord.
std::vector<float> win(int rate) {
  // The last three notes share the start 0.36 and form the chord; their tails end at 1.36 s,
  // inside the 1.6 s buffer.
  return tune(rate, 1.6f,
              {{523.25f, 0.0f, 0.12f},
               {659.25f, 0.12f, 0.12f},
               {783.99f, 0.24f, 0.12f},
               {1046.5f, 0.36f, 0.7f},
               {659.25f, 0.36f, 0.7f},
               {783.99f, 0.36f, 0.7f}},
              0.5f);
}

// Three falling notes, the last one long and flat.
std::vector<float> lose(int rate) {
  // The last note's tail would run to 1.65 s, so the closing 0.1 s fade of the buffer is what ends
  // it.
  return tune(rate, 1.5f,
              {{392.0f, 0.0f, 0.22f}, {349.23f, 0.25f, 0.22f}, {311.13f, 0.5f, 0.22f}, {293.66f, 0.75f, 0.6f}}, 0.45f);
}

}  // namespace

std::optional<ClipKind> clip_kind_for(std::string_view clip_name) {
  std::string n(clip_name);
  for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Matches anywhere in the lowercased name, and the first hit below wins: "Paint_Button" is
  // Spray, not Click. Moving a line or adding a short word can change the sound of existing names.
  auto has = [&](const char* w) { return n.find(w) != std::string::npos; };
  if (has("spray") || has("paint")) return ClipKind::Spray;
  if (has("weld")) return ClipKind::Weld;
  if (has("screw")) return ClipKind::Screw;
  if (has("lift") || has("jack")) return ClipKind::Lift;
  if (has("click") || has("button") || has("tap")) return ClipKind::Click;
  if (has("footstep") || has("step")) return ClipKind::Footstep;
  if (has("door") || has("bonnet") || has("bonet") || has("hood")) return ClipKind::Door;
  if (has("clunk") || has("place") || has("fit")) return ClipKind::Clunk;
  if (has("cash") || has("coin") || has("money")) return ClipKind::Cash;
  if (has("win") || has("jingle")) return ClipKind::Win;
  if (has("lose") || has("fail") || has("sting")) return ClipKind::Lose;
  // No match makes AudioMixer::play look for a song of that name. A song whose name contains one
  // of the words above is therefore never reached: "coin_theme" plays the cash clip.
  return std::nullopt;
}

std::vector<float> synthesize_clip(ClipKind kind, int sample_rate) {
  // Without a default label, compilers can warn when a new kind has no case here.
  switch (kind) {
    case ClipKind::Spray:
      return spray(sample_rate);
    case ClipKind::Weld:
      return weld(sample_rate);
    case ClipKind::Screw:
      return screw(sample_rate);
    case ClipKind::Lift:
      return lift(sample_rate);
    case ClipKind::Click:
      return click(sample_rate);
    case ClipKind::Footstep:
      return footstep(sample_rate);
    case ClipKind::Door:
      return door(sample_rate);
    case ClipKind::Clunk:
      return clunk(sample_rate);
    case ClipKind::Cash:
      return cash(sample_rate);
    case ClipKind::Win:
      return win(sample_rate);
    case ClipKind::Lose:
      return lose(sample_rate);
  }
  // Reached only by a value outside the listed kinds; the caller then gets an empty clip.
  return {};
}

}  // namespace shell

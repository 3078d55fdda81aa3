// Synthesized sound clips; see clip_synth.h.
#include "app/shell/clip_synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>

namespace shell {
namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

// Deterministic noise so every run sounds the same.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed ? seed : 1) {}
  float next() {  // [-1, 1)
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_) / 2147483648.0f - 1.0f;
  }

 private:
  uint32_t state_;
};

// One-pole low-pass; cutoff in Hz.
class LowPass {
 public:
  LowPass(float cutoff, int rate) : a_(1.0f - std::exp(-kTwoPi * cutoff / static_cast<float>(rate))) {}
  float operator()(float x) { return y_ += a_ * (x - y_); }

 private:
  float a_;
  float y_ = 0;
};

// Fades in and out over `fade` seconds so looped and cut-off clips start and end at zero.
float edge_envelope(size_t i, size_t n, int rate, float fade_in, float fade_out) {
  float t = static_cast<float>(i) / static_cast<float>(rate);
  float left = static_cast<float>(n - i) / static_cast<float>(rate);
  return std::min({1.0f, t / fade_in, left / fade_out});
}

void normalize(std::vector<float>& s, float peak) {
  float m = 0;
  for (float v : s) m = std::max(m, std::fabs(v));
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
  const size_t burst = static_cast<size_t>(rate / 200);  // 5 ms crackles
  float level = 0;
  for (size_t i = 0; i < n; ++i) {
    if (i % burst == 0) level = gate.next() > 0.1f ? 0.3f + 0.7f * std::fabs(gate.next()) : 0.05f;
    float t = static_cast<float>(i) / static_cast<float>(rate);
    float hum = 0.12f * (std::sin(kTwoPi * 100.0f * t) > 0 ? 1.0f : -1.0f);
    s[i] = (low(noise.next()) * level + hum * 0.3f) * edge_envelope(i, n, rate, 0.02f, 0.05f);
  }
  normalize(s, 0.4f);
  return s;
}

std::vector<float> screw(int rate) {
  const size_t n = static_cast<size_t>(rate) * 6 / 5;
  std::vector<float> s(n);
  Noise noise(5);
  LowPass low(3500, rate);
  const float clicks_per_second = 14;
  for (size_t i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(rate);
    float since_click = std::fmod(t, 1.0f / clicks_per_second);
    float click = std::exp(-since_click / 0.006f) * low(noise.next());
    float phase = std::fmod(t * 320.0f, 1.0f);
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
    float snap = t < 0.003f ? noise.next() * (1 - t / 0.003f) : 0;
    s[i] = (tick + 0.5f * snap) * edge_envelope(i, n, rate, 0.0005f, 0.005f);
  }
  normalize(s, 0.5f);
  return s;
}

}  // namespace

std::optional<ClipKind> clip_kind_for(std::string_view clip_name) {
  std::string n(clip_name);
  for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto has = [&](const char* w) { return n.find(w) != std::string::npos; };
  if (has("spray") || has("paint")) return ClipKind::Spray;
  if (has("weld")) return ClipKind::Weld;
  if (has("screw")) return ClipKind::Screw;
  if (has("lift") || has("jack")) return ClipKind::Lift;
  if (has("click") || has("button") || has("tap")) return ClipKind::Click;
  return std::nullopt;
}

std::vector<float> synthesize_clip(ClipKind kind, int sample_rate) {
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
  }
  return {};
}

}  // namespace shell

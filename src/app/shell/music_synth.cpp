// Songs as data rendered into seamless loops; see music_synth.h.
#include "app/shell/music_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/shell/synth_noise.h"

namespace shell {
namespace {

// Turns a song written as JSON into one looping buffer of samples. parse_song fills a Song and
// runs parse_track over each track once, purely to find mistakes. render_song runs parse_track
// again for the notes, and render_note adds each one into a shared buffer, wrapping past its end.
// The finished mix is then scaled to a fixed peak. One Noise source serves all tracks in turn, so
// the order of tracks and hits decides which noise each drum gets.
constexpr double kTwoPi = 6.28318530717958647692;

// Positions and lengths are counted in the track's own steps, from the start of the song, so they
// mean nothing without that track's step length.
struct Note {
  size_t start_step = 0;
  size_t steps = 1;
  std::vector<double> freqs;  // empty for a drum hit
  float velocity = 1;
};

// Splits on any run of whitespace, so extra spaces used to line up a bar add no empty steps.
std::vector<std::string> split_steps(const std::string& bar) {
  std::vector<std::string> out;
  std::istringstream in(bar);
  for (std::string s; in >> s;) out.push_back(s);
  return out;
}

bool is_drum(const std::string& wave) {
  return wave == "kick" || wave == "snare" || wave == "hat";
}

// Reads one track's bars into notes, each bar exactly `steps_per_bar` steps.
bool parse_track(const Song& song, const Song::Track& track, bool drum, std::vector<Note>& notes, std::string& error) {
  const size_t per_bar = static_cast<size_t>(track.steps_per_beat * song.beats_per_bar);
  // The note that "-" lengthens. It lives across bars, so a bar may open with "-" to hold the last
  // note of the bar before. It points into notes, where a push_back can move the elements, so it
  // is set again after each one.
  Note* open = nullptr;
  for (int bar = 0; bar < song.bars; ++bar) {
    // With two bars written, bar 5 of the song uses 5 % 2 = 1, the second. The list must not be
    // empty, which parse_song checks.
    const std::string& text = track.bars[static_cast<size_t>(bar) % track.bars.size()];
    std::vector<std::string> steps = split_steps(text);
    if (steps.size() != per_bar) {
      error = "bar " + std::to_string(bar % static_cast<int>(track.bars.size())) + " of track '" + track.instrument +
              "' has " + std::to_string(steps.size()) + " steps, not " + std::to_string(per_bar);
      return false;
    }
    for (size_t i = 0; i < steps.size(); ++i) {
      const std::string& s = steps[i];
      // With 8 steps per bar, step 3 of bar 2 is step 2 * 8 + 3 = 19 of the song.
      const size_t at = static_cast<size_t>(bar) * per_bar + i;
      if (s == "-") {
        if (open) ++open->steps;
        continue;
      }
      if (s == ".") {
        // After a rest there is nothing to hold, so a following "-" just stays silent.
        open = nullptr;
        continue;
      }
      Note n;
      n.start_step = at;
      if (drum) {
        if (s != "x" && s != "X") {
          error = "drum track '" + track.instrument + "' has '" + s + "' (use x, X, . or -)";
          return false;
        }
        n.velocity = s == "X" ? 1.0f : 0.65f;
      } else {
        std::string part;
        std::istringstream chord(s);
        while (std::getline(chord, part, '+')) {
          double f = note_frequency(part);
          if (f <= 0) {
            error = "track '" + track.instrument + "' has the unknown note '" + part + "'";
            return false;
          }
          n.freqs.push_back(f);
        }
      }
      notes.push_back(n);
      open = &notes.back();
    }
  }
  return true;
}

// The phase counts cycles, not radians, and only its fraction matters, so callers can let it grow.
// A triangle at 0.25 gives 0 and at 0.5 gives its top, 1. A name not listed here sounds as a sine.
float oscillator(const std::string& wave, double phase) {
  double p = phase - std::floor(phase);
  if (wave == "saw") return static_cast<float>(2 * p - 1);
  if (wave == "square") return p < 0.5 ? 0.6f : -0.6f;
  if (wave == "triangle") return static_cast<float>(p < 0.5 ? 4 * p - 1 : 3 - 4 * p);
  return static_cast<float>(std::sin(kTwoPi * p));
}

// Level of the envelope `t` seconds after the note starts; the note is held for `held` seconds.
float envelope(const Song::Instrument& in, double t, double held) {
  // With attack 0.01, decay 0.1 and sustain 0.7, the level at 0.06 s is halfway down the decay: 1
  // - 0.3 * 0.5 = 0.85. The 1e-4 floors keep a time of 0 from dividing by zero.
  auto sustained = [&](double u) {
    if (u < in.attack) return static_cast<float>(u / std::max(1e-4f, in.attack));
    double d = (u - in.attack) / std::max(1e-4f, in.decay);
    return d >= 1 ? in.sustain : static_cast<float>(1 - (1 - in.sustain) * d);
  };
  if (t < held) return sustained(t);
  // The release starts from the level actually reached. A note held for 0.005 s with an attack of
  // 0.01 s fades from 0.5 instead of jumping to the sustain level.
  float at_release = sustained(held);
  double r = (t - held) / std::max(1e-4f, in.release);
  return r >= 1 ? 0.0f : static_cast<float>(at_release * (1 - r));
}

void render_note(const Song::Instrument& in, const Note& note, double step_seconds, int rate, Noise& noise,
                 std::vector<float>& out) {
  const size_t n_out = out.size();
  // Worked out from the step number rather than summed note by note, so rounding never builds up
  // into drift.
  const size_t start = static_cast<size_t>(static_cast<double>(note.start_step) * step_seconds * rate);
  const double held = static_cast<double>(note.steps) * step_seconds;
  // Share of the gap to the input that the low-pass closes per sample: a cutoff of 8000 Hz at
  // 44100 samples per second gives about 0.68. A lower cutoff gives a smaller share and a duller
  // sound.
  const float a = static_cast<float>(1 - std::exp(-kTwoPi * in.cutoff / rate));
  float low = 0;
  if (is_drum(in.wave)) {
    // Drums ring for a fixed time in seconds. The envelope fields and the held steps have no
    // effect on them.
    const double length = in.wave == "kick" ? 0.35 : in.wave == "snare" ? 0.2 : 0.06;
    const size_t n = static_cast<size_t>(length * rate);
    double phase = 0;
    float prev = 0;
    for (size_t i = 0; i < n; ++i) {
      double t = static_cast<double>(i) / rate;
      float s = 0;
      if (in.wave == "kick") {
        // Starts near 120 Hz and sinks towards 45. Summing the phase keeps the wave unbroken while
        // the frequency changes; sin of frequency times time would not.
        phase += (45 + 75 * std::exp(-t / 0.04)) / rate;  // the pitch falls as the skin settles
        s = static_cast<float>(std::sin(kTwoPi * phase) * std::exp(-t / 0.12));
      } else if (in.wave == "snare") {
        phase += 185.0 / rate;
        s = static_cast<float>(0.5 * std::sin(kTwoPi * phase) * std::exp(-t / 0.05) +
                               noise.next() * std::exp(-t / 0.07));
      } else {
        float x = noise.next();
        s = static_cast<float>((x - prev) * std::exp(-t / 0.015));  // first difference: bright noise
        prev = x;
      }
      low += a * (s - low);
      float edge = std::min(1.0f, static_cast<float>(n - i) / 64.0f);  // no click at the cut
      // Adds to what is there, because notes overlap. The modulo folds a tail back to the start of
      // the loop and needs a buffer that is not empty, hence the early return in render_song.
      out[(start + i) % n_out] += low * edge * in.gain * note.velocity;
    }
    return;
  }
  // The tail is included because the envelope only reaches 0 at held + release; stopping at held
  // would cut the sound off.
  const size_t n = static_cast<size_t>((held + in.release) * rate);
  // There are 1200 cents to the octave, so 12 cents make the second oscillator about 0.7% faster.
  const double detune = std::pow(2.0, in.detune / 1200.0);
  // Two phases per note of the chord: the even slot for the main oscillator, the odd one for its
  // detuned partner.
  std::vector<double> phases(note.freqs.size() * 2, 0.0);
  // Keeps chords from growing in loudness with each note: four notes are scaled by 0.5. A pitched
  // note from parse_track has at least one frequency, so this never divides by zero.
  const float chord_scale = 1.0f / std::sqrt(static_cast<float>(note.freqs.size()));
  for (size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / rate;
    float s = 0;
    for (size_t k = 0; k < note.freqs.size(); ++k) {
      phases[2 * k] += note.freqs[k] / rate;
      float v = oscillator(in.wave, phases[2 * k]);
      if (in.detune != 0) {
        phases[2 * k + 1] += note.freqs[k] * detune / rate;
        v = 0.5f * (v + oscillator(in.wave, phases[2 * k + 1]));
      }
      s += v;
    }
    low += a * (s * chord_scale - low);
    out[(start + i) % n_out] += low * envelope(in, t, held) * in.gain * note.velocity;
  }
}

// Fields are optional: a missing key succeeds and leaves the default in value. Only a value of the
// wrong type fails, with where and the key in the message.
template <typename T>
bool read(const nlohmann::json& obj, const char* key, T& value, std::string& error, const std::string& where) {
  if (!obj.contains(key)) return true;
  const nlohmann::json& v = obj[key];
  if constexpr (std::is_same_v<T, std::string>) {
    if (!v.is_string()) {
      error = where + key + " is not a string";
      return false;
    }
  } else {
    if (!v.is_number()) {
      error = where + key + " is not a number";
      return false;
    }
  }
  value = v.get<T>();
  return true;
}

}  // namespace

double note_frequency(const std::string& name) {
  static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return 0;
  int semi = kSemitone[name[0] - 'A'];
  size_t at = 1;
  if (name[at] == '#')
    ++semi, ++at;
  else if (name[at] == 'b')
    --semi, ++at;
  // Exactly one octave digit must be left, so "C#" and "C10" give 0. The length is tested first,
  // which keeps name[at] inside the string.
  if (at + 1 != name.size() || name[at] < '0' || name[at] > '8') return 0;
  int octave = name[at] - '0';
  // MIDI numbering, where C4 is 12 * 5 + 0 = 60 and A4 is 69, the 440 Hz reference. A flat may
  // step below the octave: "Cb4" is 59, the same as B3.
  int midi = 12 * (octave + 1) + semi;
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Adds to song and never clears it, so pass a fresh Song and an empty error. On failure song is
// left partly filled and should be dropped.
bool parse_song(const nlohmann::json& doc, Song& song, std::string& error) {
  if (!doc.is_object()) {
    error = "a song is an object";
    return false;
  }
  if (!read(doc, "name", song.name, error, "") || !read(doc, "bpm", song.bpm, error, "") ||
      !read(doc, "beats_per_bar", song.beats_per_bar, error, "") || !read(doc, "bars", song.bars, error, ""))
    return false;
  // The tempo test is a negated range so that a NaN, which fails every comparison, is refused too.
  if (!(song.bpm >= 20 && song.bpm <= 300) || song.beats_per_bar < 1 || song.beats_per_bar > 16 || song.bars < 1 ||
      song.bars > 256) {
    error = "bpm (20-300), beats_per_bar (1-16) or bars (1-256) out of range";
    return false;
  }
  if (!doc.contains("instruments") || !doc["instruments"].is_object()) {
    error = "instruments is missing or not an object";
    return false;
  }
  for (const auto& [name, def] : doc["instruments"].items()) {
    Song::Instrument in;
    const std::string where = "instruments." + name + ".";
    if (!def.is_object()) {
      error = where + " is not an object";
      return false;
    }
    if (!read(def, "wave", in.wave, error, where) || !read(def, "attack", in.attack, error, where) ||
        !read(def, "decay", in.decay, error, where) || !read(def, "sustain", in.sustain, error, where) ||
        !read(def, "release", in.release, error, where) || !read(def, "cutoff", in.cutoff, error, where) ||
        !read(def, "gain", in.gain, error, where) || !read(def, "detune", in.detune, error, where))
      return false;
    static const char* kWaves[] = {"sine", "triangle", "saw", "square", "kick", "snare", "hat"};
    if (std::none_of(std::begin(kWaves), std::end(kWaves), [&](const char* w) { return in.wave == w; })) {
      error = where + "wave '" + in.wave + "' is not one of sine, triangle, saw, square, kick, snare, hat";
      return false;
    }
    if (!(in.cutoff > 20 && in.cutoff < 20000) || in.attack < 0 || in.decay < 0 || in.release < 0 || in.attack > 10 ||
        in.decay > 10 || in.release > 10) {
      error = where + "envelope times (0-10 s) or cutoff (20-20000 Hz) out of range";
      return false;
    }
    song.instruments.emplace_back(name, in);
  }
  if (!doc.contains("tracks") || !doc["tracks"].is_array()) {
    error = "tracks is missing or not a list";
    return false;
  }
  for (size_t i = 0; i < doc["tracks"].size(); ++i) {
    const nlohmann::json& t = doc["tracks"][i];
    const std::string where = "tracks[" + std::to_string(i) + "].";
    Song::Track track;
    if (!t.is_object() || !read(t, "instrument", track.instrument, error, where) ||
        !read(t, "steps_per_beat", track.steps_per_beat, error, where)) {
      // read has already explained a field of the wrong type; an error that is still empty means
      // the track itself was no object.
      if (error.empty()) error = where + " is not an object";
      return false;
    }
    // The lookup in the bar check below dereferences its result without testing it, and relies on
    // this.
    if (std::none_of(song.instruments.begin(), song.instruments.end(),
                     [&](const auto& in) { return in.first == track.instrument; })) {
      error = where + "instrument '" + track.instrument + "' is not in instruments";
      return false;
    }
    if (track.steps_per_beat < 1 || track.steps_per_beat > 8) {
      error = where + "steps_per_beat is not 1 to 8";
      return false;
    }
    if (!t.contains("bars") || !t["bars"].is_array() || t["bars"].empty()) {
      error = where + "bars is missing or empty";
      return false;
    }
    for (const auto& b : t["bars"]) {
      if (!b.is_string()) {
        error = where + "bars holds something that is not a string";
        return false;
      }
      track.bars.push_back(b.get<std::string>());
    }
    song.tracks.push_back(std::move(track));
  }
  // Check every bar now, so a bad song is refused as a whole rather than half rendered.
  for (const Song::Track& track : song.tracks) {
    const auto& in = std::find_if(song.instruments.begin(), song.instruments.end(), [&](const auto& e) {
                       return e.first == track.instrument;
                     })->second;
    // These notes are thrown away; only the error matters here.
    std::vector<Note> notes;
    if (!parse_track(song, track, is_drum(in.wave), notes, error)) return false;
  }
  return true;
}

std::vector<float> render_song(const Song& song, int sample_rate) {
  const double beat = 60.0 / song.bpm;
  // Example: 100 bpm, 4 beats and 8 bars last 0.6 * 32 = 19.2 s, or 846720 samples at 44100.
  const size_t n = static_cast<size_t>(std::llround(beat * song.beats_per_bar * song.bars * sample_rate));
  std::vector<float> out(n, 0.0f);
  if (n == 0) return out;
  Noise noise(29);
  for (const Song::Track& track : song.tracks) {
    auto it = std::find_if(song.instruments.begin(), song.instruments.end(),
                           [&](const auto& e) { return e.first == track.instrument; });
    // A Song from parse_song never gets here. In one built by other means, a track with an unknown
    // instrument or a bad step is left out and the rest still plays.
    if (it == song.instruments.end()) continue;
    std::vector<Note> notes;
    std::string error;
    if (!parse_track(song, track, is_drum(it->second.wave), notes, error)) continue;
    const double step = beat / track.steps_per_beat;
    for (const Note& note : notes) render_note(it->second, note, step, sample_rate, noise, out);
  }
  float peak = 0;
  // Overlapping notes can sum past 1, so the level is set only once everything is mixed: a peak of
  // 1.5 scales all samples by 0.4. Instrument gains therefore matter only relative to each other.
  // A silent song is left alone, as its peak of 0 cannot be divided by.
  for (float v : out) peak = std::max(peak, std::fabs(v));
  if (peak > 0)
    for (float& v : out) v *= 0.6f / peak;
  return out;
}

}  // namespace shell

// The game's music, rendered from songs written as data (assets/music/*.json) into loops that the
// mixer plays like any clip: no recorded files, and a loop that ends exactly where it begins.
//
// A song is a tempo, a length in bars and tracks of steps. Each track plays one instrument and
// lists its steps bar by bar: a note ("C3"), a chord ("C3+E3+G3"), "-" to hold the previous
// step, "." for a rest, and for drums "x" (a hit) or "X" (an accented one).
#pragma once
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace shell {

struct Song {
  struct Instrument {
    std::string wave = "sine";  // sine, triangle, saw, square, kick, snare, hat
    float attack = 0.01f;       // seconds
    float decay = 0.1f;         // seconds, down to `sustain`
    float sustain = 0.7f;       // level, 0 to 1
    float release = 0.1f;       // seconds after the note ends
    float cutoff = 8000;        // Hz, one-pole low-pass on the voice
    float gain = 0.5f;
    float detune = 0;  // cents of a second oscillator, 0 for one
  };
  struct Track {
    std::string instrument;
    int steps_per_beat = 2;
    std::vector<std::string> bars;  // one string of space-separated steps per bar
  };
  std::string name;
  double bpm = 100;
  int beats_per_bar = 4;
  int bars = 8;
  std::vector<std::pair<std::string, Instrument>> instruments;
  std::vector<Track> tracks;
};

// Reads a song; false with `error` naming the field at fault. Bars shorter than the song repeat
// (a one-bar drum pattern fills every bar).
bool parse_song(const nlohmann::json& doc, Song& song, std::string& error);

// Renders the whole song as one seamless loop of mono samples in [-1, 1] at `sample_rate`:
// tails that run past the end wrap round to the start, so nothing clicks at the seam.
std::vector<float> render_song(const Song& song, int sample_rate);

// Frequency in Hz of a note name such as "A4" (440), "C#3" or "Eb2"; 0 for anything else.
double note_frequency(const std::string& name);

}  // namespace shell

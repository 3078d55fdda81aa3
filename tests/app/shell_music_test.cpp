// Music: songs read from data and rendered as seamless loops, and the mixer's music channel
// (crossfades, a song carried across screens, the dip under speech, channel volumes).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/shell/audio_mixer.h"
#include "app/shell/music_synth.h"
#include "torvane_paths.h"

namespace {

namespace fs = std::filesystem;
using shell::AudioMixer;
using shell::Channel;

constexpr int kRate = 8000;

// Root mean square over [from, to). The end is clamped, so the default means the whole vector, and
// an empty range gives 0 instead of dividing by zero.
float rms(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX) {
  to = std::min(to, s.size());
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return to > from ? static_cast<float>(std::sqrt(sum / static_cast<double>(to - from))) : 0.0f;
}

// In blocks of about a frame, as the shell mixes.
std::vector<float> mix(AudioMixer& m, double seconds) {
  std::vector<float> out(static_cast<size_t>(seconds * kRate));
  // A block is 8000 / 60 = 133 samples in whole numbers, and the last one takes what is left: 0.1
  // s is 800 samples, six blocks of 133 and one of 2.
  for (size_t at = 0; at < out.size(); at += kRate / 60)
    m.mix(out.data() + at, std::min<size_t>(kRate / 60, out.size() - at), 1);
  return out;
}

TEST(NoteFrequency, NamesGiveEqualTemperedPitches) {
  struct Case {
    const char* name;
    double hz;
  };
  // Names that are not a note give 0: a letter past G, no octave, two octave digits, a small
  // letter or nothing at all.
  for (Case c : {Case{"A4", 440}, Case{"A3", 220}, Case{"C4", 261.626}, Case{"C#4", 277.183}, Case{"Eb2", 77.782},
                 Case{"G#1", 51.913}, Case{"H2", 0}, Case{"A", 0}, Case{"A44", 0}, Case{"a4", 0}, Case{"", 0}})
    EXPECT_NEAR(shell::note_frequency(c.name), c.hz, 0.01) << c.name;
}

// A valid song that the tests alter: eight beats at 120 a minute, so 4 s. Each bar string needs
// one entry per step, here four. The kick gives a single bar string for two bars, which is
// accepted.
nlohmann::json small_song() {
  return nlohmann::json::parse(R"({
    "bpm": 120, "beats_per_bar": 4, "bars": 2,
    "instruments": { "lead": { "wave": "saw", "release": 0.4 }, "kick": { "wave": "kick" } },
    "tracks": [
      { "instrument": "lead", "steps_per_beat": 1, "bars": [ "C4 - E4 G4", "A4 - - -" ] },
      { "instrument": "kick", "steps_per_beat": 1, "bars": [ "X . x ." ] } ] })");
}

TEST(ParseSong, BadSongsAreRefusedNamingTheFault) {
  struct Case {
    const char* pointer;
    nlohmann::json value;
    const char* says;
  };
  // Each case spoils one value of the valid song, so the error can only come from that value.
  const std::vector<Case> cases = {
      {"/tracks/0/bars/1", "A4 - -", "bar 1 of track 'lead' has 3 steps, not 4"},
      {"/tracks/0/bars/0", "C4 - Q4 G4", "unknown note 'Q4'"},
      {"/tracks/1/bars/0", "X . C4 .", "drum track 'kick' has 'C4'"},
      {"/tracks/0/instrument", "piano", "tracks[0].instrument 'piano' is not in instruments"},
      {"/instruments/lead/wave", "organ", "instruments.lead.wave 'organ'"},
      {"/instruments/lead/cutoff", "high", "instruments.lead.cutoff is not a number"},
      {"/bpm", 0, "bpm (20-300)"},
      {"/tracks/0/steps_per_beat", 100, "steps_per_beat is not 1 to 8"},
  };
  for (const Case& c : cases) {
    nlohmann::json doc = small_song();
    // Indexing by pointer replaces a value that is there and adds one that is not, as with
    // "cutoff", which the lead does not have.
    doc[nlohmann::json::json_pointer(c.pointer)] = c.value;
    shell::Song song;
    std::string error;
    EXPECT_FALSE(shell::parse_song(doc, song, error)) << c.pointer;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.pointer << ": " << error;
  }
}

TEST(RenderSong, TheGamesSongsLoopSeamlesslyAtTheirLength) {
  for (const char* name : {"MenuTheme", "WorkshopTheme"}) {
    std::ifstream in(std::string(TORVANE_ASSET_DIR) + "/music/" + name + ".json");
    ASSERT_TRUE(in) << name;
    shell::Song song;
    std::string error;
    ASSERT_TRUE(shell::parse_song(nlohmann::json::parse(in), song, error)) << name << ": " << error;
    std::vector<float> s = shell::render_song(song, kRate);
    // Seconds per beat, times beats per bar, times bars. The one sample of tolerance below leaves
    // room for rounding the length.
    const double seconds = 60.0 / song.bpm * song.beats_per_bar * song.bars;
    EXPECT_NEAR(static_cast<double>(s.size()), seconds * kRate, 1.0) << name;
    EXPECT_GT(rms(s), 0.05f) << name;
    float peak = 0, largest_step = 0, typical_step = 0;
    // Starts at 1 since each step is taken from the sample before.
    for (size_t i = 1; i < s.size(); ++i) {
      peak = std::max(peak, std::fabs(s[i]));
      largest_step = std::max(largest_step, std::fabs(s[i] - s[i - 1]));
      typical_step += std::fabs(s[i] - s[i - 1]);
    }
    typical_step /= static_cast<float>(s.size());
    EXPECT_LE(peak, 1.0f);
    // Tails wrap round to the start, so the seam is no bigger a jump than the music makes itself.
    EXPECT_LE(std::fabs(s.front() - s.back()), largest_step) << name;
    // A single sharp attack can make the largest step big, so the seam is also held against the
    // average step.
    EXPECT_LT(std::fabs(s.front() - s.back()), 20 * typical_step) << name;
  }
}

class MusicChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's files.
    dir = fs::temp_directory_path() / ("torvane-music-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    write("Calm", "C3 - - -");
    write("Busy", "A3 A3 A3 A3");
    std::ofstream(dir / "Broken.json") << "{ \"bpm\": ";
  }
  void TearDown() override { fs::remove_all(dir); }
  // Swaps the lead's bars for the one given and keeps the kick, so both songs share tempo, length
  // and drums.
  void write(const std::string& name, const std::string& bar) {
    nlohmann::json doc = small_song();
    doc["tracks"][0]["bars"] = {bar};
    std::ofstream(dir / (name + ".json")) << doc.dump();
  }
  fs::path dir;
};

TEST_F(MusicChannel, ANewSongFadesInOverTheOldWhichThenEnds) {
  AudioMixer m(kRate, dir.string());
  ASSERT_TRUE(m.play(1, "Calm", true));
  mix(m, 2);
  ASSERT_TRUE(m.play(2, "Busy", true));
  EXPECT_EQ(m.current_song(), "Busy");
  // This has to stay shorter than the crossfade, or the old voice would be gone before it is
  // counted.
  std::vector<float> first = mix(m, 0.1);
  EXPECT_EQ(m.voice_count(), 2u);  // both sound during the crossfade
  // With the 0.1 s above, more than a whole crossfade has passed, so the old voice must be removed
  // and not merely silent.
  mix(m, AudioMixer::kCrossfadeSeconds);
  EXPECT_EQ(m.voice_count(), 1u);
  EXPECT_GT(rms(first), 0.0f);
}

TEST_F(MusicChannel, TheNextScreensSourcePlaysTheSameSongOnWithoutARestart) {
  AudioMixer steady(kRate, dir.string()), handed(kRate, dir.string());
  steady.play(1, "Calm", true);
  handed.play(1, "Calm", true);
  // A bar lasts 2 s, so 1.7 s stops inside one: a song started over would be at another place and
  // the samples would differ.
  std::vector<float> a = mix(steady, 1.7), b = mix(handed, 1.7);
  // The first screen goes with its scene; the next asks for the same song.
  handed.drop_sources([](uint64_t) { return false; });
  // Nothing is mixed between the drop and this call, so the fade that the drop begins must leave
  // no trace in the samples.
  handed.play(2, "Calm", true);
  a = mix(steady, 1.0);
  b = mix(handed, 1.0);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); i += 97) ASSERT_FLOAT_EQ(a[i], b[i]) << i;
  EXPECT_EQ(handed.voice_count(), 1u);
}

TEST_F(MusicChannel, MusicOfAGoneSourceFadesOutInsteadOfStoppingDead) {
  AudioMixer m(kRate, dir.string());
  m.play(1, "Busy", true);
  mix(m, 2);
  // The predicate answers false for every id, so source 1 counts as gone.
  m.drop_sources([](uint64_t) { return false; });
  EXPECT_GT(rms(mix(m, 0.2)), 0.01f);
  mix(m, AudioMixer::kCrossfadeSeconds);
  EXPECT_EQ(m.voice_count(), 0u);
}

TEST_F(MusicChannel, MusicDipsWhileALineIsSpokenAndComesBack) {
  // Both mixers play the same song to the same point, so dividing their levels cancels the music's
  // own ups and downs and leaves only the dip.
  AudioMixer speaking(kRate, dir.string()), quiet(kRate, dir.string());
  for (AudioMixer* m : {&speaking, &quiet}) {
    m->play(1, "Busy", true);
    mix(*m, 2);
  }
  speaking.play_stream(std::vector<float>(kRate * 2, 0.0f), kRate, 1);  // a silent line: only the dip is heard
  // This half second is thrown away while the level moves down; the next is measured with the 2 s
  // line still running.
  mix(speaking, 0.5);
  mix(quiet, 0.5);
  EXPECT_NEAR(rms(mix(speaking, 0.5)) / rms(mix(quiet, 0.5)), AudioMixer::kDuckedLevel, 0.02);
  // The speaking mixer has now run 3.5 s since the line began, 1.5 s past its end. The quiet one
  // must be mixed just as long to stay in step.
  mix(speaking, 2.5);  // the line ends, and the music rises again
  mix(quiet, 2.5);
  EXPECT_NEAR(rms(mix(speaking, 0.5)) / rms(mix(quiet, 0.5)), 1.0, 0.02);
}

TEST_F(MusicChannel, ChannelVolumesScaleOnlyTheirOwnVoices) {
  AudioMixer music_only(kRate, dir.string()), reference(kRate, dir.string());
  for (AudioMixer* m : {&music_only, &reference}) {
    m->play(1, "Busy", true);
    m->play(2, "SprayClip", true);
  }
  // Set after both voices have started, so the gain has to act on sounds already playing; the
  // music gain further down is set before its song starts.
  music_only.set_channel_gain(Channel::Effects, 0);
  AudioMixer music_alone(kRate, dir.string());
  music_alone.play(1, "Busy", true);
  std::vector<float> a = mix(music_only, 1), b = mix(music_alone, 1);
  // A muted effect adds nothing, so the result must match a mixer that never played the clip.
  for (size_t i = 0; i < a.size(); i += 89) ASSERT_FLOAT_EQ(a[i], b[i]) << i;
  AudioMixer half(kRate, dir.string()), whole(kRate, dir.string());
  half.set_channel_gain(Channel::Music, 0.5f);
  half.play(1, "Busy", true);
  whole.play(1, "Busy", true);
  a = mix(half, 1);
  b = mix(whole, 1);
  for (size_t i = 0; i < a.size(); i += 89) ASSERT_NEAR(a[i], 0.5f * b[i], 1e-6f) << i;
  EXPECT_GT(rms(mix(reference, 1)), 0.0f);
}

// A screen that waits anyway renders the songs ahead: the first source to play one takes the
// kept samples (the file is not read again) and the song plays as it would have.
TEST_F(MusicChannel, APreparedSongPlaysFromWhatWasKept) {
  AudioMixer ahead(kRate, dir.string()), asked(kRate, dir.string());
  EXPECT_TRUE(ahead.prepare_song("Calm"));
  EXPECT_FALSE(ahead.prepare_song("Broken"));
  // With the file gone, the play below can only succeed from the samples kept by prepare_song.
  fs::remove(dir / "Calm.json");
  ASSERT_TRUE(ahead.play(1, "Calm", true));
  EXPECT_EQ(ahead.current_song(), "Calm");
  // Puts the same song back for the second mixer, which has prepared nothing and must read it.
  write("Calm", "C3 - - -");
  ASSERT_TRUE(asked.play(1, "Calm", true));
  // Compares every sample exactly: a prepared song may not differ at all from one rendered on
  // demand.
  EXPECT_EQ(mix(ahead, 0.5), mix(asked, 0.5));
}

TEST_F(MusicChannel, ABrokenOrMissingSongIsAnUnknownClipWithOneError) {
  AudioMixer m(kRate, dir.string());
  EXPECT_FALSE(m.play(1, "Broken", true));
  EXPECT_FALSE(m.play(1, "Broken", true));
  EXPECT_FALSE(m.play(1, "Nowhere", true));
  EXPECT_FALSE(m.play(1, "../Calm", true));
  std::vector<std::string> errors = m.take_song_errors();
  // Four refusals leave one message: the broken file is reported once though asked for twice, and
  // the names with no file behind them are refused without one.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Broken.json: not valid JSON"), std::string::npos) << errors[0];
  EXPECT_EQ(m.voice_count(), 0u);
}

}  // namespace

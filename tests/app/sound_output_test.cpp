// What the speakers get, through SDL's disk audio driver: the menu and a level are heard, and
// the music follows the player's volume from the store.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "RunTorvane.h"

namespace {

namespace fs = std::filesystem;

// Root mean square of the mono float samples the disk driver wrote.
float rms_of(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<float> s;
  float v;
  while (in.read(reinterpret_cast<char*>(&v), sizeof v)) s.push_back(v);
  // An empty or missing file gives -1, which no real root mean square can be, so the caller can
  // tell no output at all from written silence, which gives 0.
  if (s.empty()) return -1;
  double sum = 0;
  for (float x : s) sum += static_cast<double>(x) * x;
  return static_cast<float>(std::sqrt(sum / static_cast<double>(s.size())));
}

// One run of the game. The name becomes the suffix of the test's name, so it must be unique and
// hold no spaces, unlike the scene's name.
struct Heard {
  const char* name;
  const char* scene;
  int music_volume;
  bool audible;
};

class SoundOutput : public ::testing::TestWithParam<Heard> {};

TEST_P(SoundOutput, TheSpeakersGetTheScreensSound) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
  const Heard& h = GetParam();
  const std::string dir = MakeTempDir("torvane-sound");
  ASSERT_FALSE(dir.empty());
  const std::string script = dir + "/volume.txt";
  // The unnamed stream closes at the end of this statement, so the script is complete on disk
  // before the game starts.
  std::ofstream(script) << "set-int OptionsMusicVolume " << h.music_volume << "\n";
  const std::string raw = dir + "/out.raw";
  RunResult r =
      RunTorvane("--data-dir " + dir + "/data --fresh --start-scene \"" + h.scene + "\" --seconds 3 --script " + script,
                 "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + raw);
  ASSERT_EQ(r.status, 0) << r.output;
  const float rms = rms_of(raw);
  ASSERT_GE(rms, 0) << "no sound was written: " << r.output;
  // The two limits lie a factor of ten apart, so a faint level such as 0.01 fails either kind of
  // case.
  if (h.audible)
    EXPECT_GT(rms, 0.02f) << h.scene;
  else
    EXPECT_LT(rms, 0.002f) << h.scene;
  // A failed ASSERT returns before this line, so the directory and its raw sound stay on disk.
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Screens, SoundOutput,
                         ::testing::Values(Heard{"MenuHeard", "Main Menu", 100, true},
                                           Heard{"MenuSilentAtMusicZero", "Main Menu", 0, false},
                                           Heard{"LevelHeard", "MainGamePlay", 100, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

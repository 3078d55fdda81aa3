// The desktop's speech when espeak-ng cannot be loaded: nothing is tried before speech is needed,
// then it is unavailable, said once in the log, and every line fails with a reason.
#include "platform/desktop/espeak_synthesizer.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"

namespace {

TEST(EspeakSynthesizer, UnloadableLibraryLeavesSpeechUnavailable) {
  platform::Log log;
  log.set_echo(false, false);
  platform::EspeakSynthesizer synth("", log, "/nonexistent/libespeak-ng.so.1");
  EXPECT_TRUE(log.lines().empty()) << "nothing is loaded before speech is needed";
  EXPECT_FALSE(synth.is_available());
  for (int i = 0; i < 2; ++i) {
    platform::SpeechRender out;
    std::string error;
    EXPECT_FALSE(synth.speak("Hello.", "", 1, 1, 1, out, error));
    EXPECT_TRUE(out.samples.empty());
    EXPECT_NE(error.find("not available"), std::string::npos) << error;
  }
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].level, platform::LogLevel::Error);
  EXPECT_EQ(log.lines()[0].text.rfind("speech: /nonexistent/libespeak-ng.so.1 could not be loaded: ", 0), 0u)
      << log.lines()[0].text;
}

}  // namespace

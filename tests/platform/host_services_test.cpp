// Another kind of host brings its own services: once registered, the engine and the stand-ins use
// them and nothing else, and a host without threads still gets every background job done.
#include "platform/services/host_services.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/services/device.h"
#include "platform/services/image_decoder.h"
#include "platform/standins/text_to_speech.h"

namespace {

// A synthesizer that speaks by itself (as a browser does) or hands back a fixed clip.
class FakeSpeech : public platform::SpeechSynthesizer {
 public:
  explicit FakeSpeech(std::vector<std::string>* heard) : heard_(heard) {}
  bool is_available() const override { return true; }
  bool speak(const std::string& text, const std::string& voice, float, float, float, platform::SpeechRender& out,
             std::string&) override {
    heard_->push_back(voice + ":" + text);
    if (text != "aloud") out.samples.assign(100, 7);
    out.sample_rate = 16000;
    return true;
  }

 private:
  std::vector<std::string>* heard_;
};

class OtherHost : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::HostServiceFactories other;
    other.web_client = [](const platform::WebLimits&, platform::EventLog*) -> std::unique_ptr<platform::WebClient> {
      return nullptr;  // a host without one: the stand-in answers
    };
    other.speech = [this](const std::string&, platform::Log&) -> std::unique_ptr<platform::SpeechSynthesizer> {
      return std::make_unique<FakeSpeech>(&heard_);
    };
    other.background_worker = [](platform::BackgroundWorker::AtExit) -> std::unique_ptr<platform::BackgroundWorker> {
      return std::make_unique<platform::InlineWorker>();
    };
    before_ = platform::register_host_services(other);
  }
  void TearDown() override { platform::register_host_services(before_); }

  platform::HostServiceFactories before_;
  std::vector<std::string> heard_;
};

TEST_F(OtherHost, SpeechGoesThroughTheRegisteredSynthesizer) {
  platform::Engine engine;
  auto& tts = engine.service<platform::TextToSpeech>();
  ASSERT_TRUE(tts.is_available());
  const platform::Voice voice = *tts.find_voice("Samantha");
  EXPECT_EQ(tts.speak("hello", nullptr, &voice, false, 1, 1, 1, ""), 100u);
  EXPECT_EQ(tts.speak("aloud", nullptr, nullptr, false, 1, 1, 1, ""), 0u);  // spoken by the host itself
  EXPECT_EQ(heard_, (std::vector<std::string>{voice.espeak_name + ":hello", ":aloud"}));
  const auto clips = tts.take_rendered();
  ASSERT_EQ(clips.size(), 1u) << "a clip the host spoke itself is not queued for playing";
  EXPECT_EQ(clips[0].sample_rate, 16000);
}

// A host with nothing to play speech on never starts its synthesizer: the line is recorded, silent.
TEST_F(OtherHost, WithoutAudioTheSynthesizerIsNotAsked) {
  platform::Engine engine;
  engine.service<platform::Settings>().set("speech.render_audio", false);
  auto& tts = engine.service<platform::TextToSpeech>();
  const platform::Voice voice = *tts.find_voice("Samantha");
  EXPECT_EQ(tts.speak("hello", nullptr, &voice, false, 1, 1, 1, ""), 0u);
  EXPECT_TRUE(heard_.empty());
  const auto spoken = engine.events().of_kind("speech");
  ASSERT_EQ(spoken.size(), 1u);
  EXPECT_EQ(spoken[0].fields["voice"], "Samantha");
  EXPECT_TRUE(tts.take_rendered().empty());
}

// Without threads the jobs run where they are posted, and their results still arrive the way the
// game waits for them: the write through the next poll, the decode at once.
TEST_F(OtherHost, BackgroundWorkIsDoneWithoutAThread) {
  const auto dir = std::filesystem::temp_directory_path() / "torvane-inline-worker";
  std::filesystem::remove_all(dir);
  platform::Engine engine;
  platform::Device device(dir.string(), engine.log(), nullptr);
  auto write = device.write_file_async(device.data_path("a.txt"), {'o', 'k'});
  EXPECT_FALSE(write->is_done());
  device.poll();
  ASSERT_TRUE(write->is_done());
  EXPECT_TRUE(write->ok());
  EXPECT_EQ(device.read_text_file(device.data_path("a.txt")), "ok");

  auto decode = engine.service<platform::ImageDecoder>().decode({1, 2, 3});
  EXPECT_TRUE(decode->is_done());
  EXPECT_FALSE(decode->error().empty());  // not a picture
  std::filesystem::remove_all(dir);
}

TEST_F(OtherHost, WithoutAWebClientRequestsFailAndSaySo) {
  platform::Engine engine;
  auto request = engine.web().get("https://example.invalid/");
  engine.step(1.0 / 60);
  ASSERT_TRUE(request->is_done());
  EXPECT_EQ(request->error(), "no web client on this host");
}

}  // namespace

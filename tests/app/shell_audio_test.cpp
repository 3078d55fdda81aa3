// Sound: the synthesized clips, the mixer's voices, and the sound system following the engine's
// audio sources.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "app/shell/audio_mixer.h"
#include "app/shell/clip_synth.h"
#include "app/shell/sound_system.h"
#include "platform/assets/audio_source.h"
#include "platform/core/engine.h"
#include "platform/standins/text_to_speech.h"

namespace {

using shell::AudioMixer;
using shell::ClipKind;

constexpr int kRate = 8000;  // small clips keep the tests quick

// The largest distance from zero, whichever the sign; 0 for no samples.
float peak(const std::vector<float>& s) {
  float p = 0;
  for (float v : s) p = std::max(p, std::fabs(v));
  return p;
}

// Mixing is also how time passes for a mixer: each call moves its playing voices on by n samples,
// so at kRate a call for kRate / 2 is half a second.
std::vector<float> mix(AudioMixer& m, size_t n, float master = 1) {
  std::vector<float> out(n);
  m.mix(out.data(), n, master);
  return out;
}

// Names of different form and case lead to one kind, as ButtonClick and click do. A name with no
// known sound, or an empty one, gives no kind rather than a default.
TEST(ClipKindFor, ScenesClipNamesFindTheirSound) {
  struct Case {
    const char* name;
    std::optional<ClipKind> kind;
  };
  for (Case c :
       {Case{"SprayClip", ClipKind::Spray}, Case{"WeldingClip", ClipKind::Weld}, Case{"ScrewClip", ClipKind::Screw},
        Case{"LiftClip", ClipKind::Lift}, Case{"ButtonClick", ClipKind::Click}, Case{"click", ClipKind::Click},
        Case{"Footstep", ClipKind::Footstep}, Case{"DoorClip", ClipKind::Door}, Case{"BonnetShut", ClipKind::Door},
        Case{"PartClunk", ClipKind::Clunk}, Case{"Cash", ClipKind::Cash}, Case{"WinJingle", ClipKind::Win},
        Case{"LoseSting", ClipKind::Lose}, Case{"Theme", std::nullopt}, Case{"", std::nullopt}})
    EXPECT_EQ(shell::clip_kind_for(c.name), c.kind) << c.name;
}

TEST(SynthesizeClip, EveryClipIsAudibleBoundedAndStartsAndEndsQuiet) {
  for (ClipKind k : shell::kAllClipKinds) {
    std::vector<float> s = shell::synthesize_clip(k, kRate);
    // At 8000 samples a second this is 160 samples, or 20 ms. It is an ASSERT because front and
    // back below need a clip that is not empty.
    ASSERT_GT(s.size(), static_cast<size_t>(kRate / 50)) << static_cast<int>(k);
    EXPECT_GT(peak(s), 0.2f);
    EXPECT_LE(peak(s), 1.0f);
    // No click where the clip starts, ends or loops.
    EXPECT_LT(std::fabs(s.front()), 0.02f);
    EXPECT_LT(std::fabs(s.back()), 0.02f);
  }
}

TEST(AudioMixer, OneShotPlaysOnceThenEnds) {
  AudioMixer m(kRate);
  ASSERT_TRUE(m.play_one_shot(1, "ScrewClip"));
  EXPECT_GT(peak(mix(m, kRate / 2)), 0.1f);
  // Two more seconds, 16000 samples, take the voice past its end, where the mixer drops it.
  mix(m, kRate * 2);  // past the clip's end
  EXPECT_EQ(m.voice_count(), 0u);
  EXPECT_EQ(peak(mix(m, 100)), 0.0f);
  EXPECT_FALSE(m.play_one_shot(1, "Theme"));  // unknown clips play nothing
  EXPECT_EQ(m.voice_count(), 0u);
}

TEST(AudioMixer, PauseHoldsTheVoiceWhereItWasUntilUnpaused) {
  AudioMixer m(kRate);
  m.play_one_shot(1, "SprayClip");
  // The long-press pattern: play once, un-pause; pause on release; play once, un-pause again.
  mix(m, kRate / 4);
  m.set_paused(1, true);
  // Four seconds of silence while paused: the voice must not move on, or the clip could run out
  // before it is resumed.
  EXPECT_EQ(peak(mix(m, kRate * 4)), 0.0f);
  EXPECT_EQ(m.voice_count(), 1u);  // waiting, not dropped
  m.set_paused(1, false);
  EXPECT_GT(peak(mix(m, kRate / 4)), 0.05f);
}

TEST(AudioMixer, PlayRestartsTheMainVoiceButLeavesOneShots) {
  AudioMixer m(kRate);
  m.play_one_shot(1, "ScrewClip");
  m.play(1, "LiftClip", false);
  m.play(1, "LiftClip", false);
  // One voice is the one-shot and the other the main voice, which the second play replaced instead
  // of adding a third. The stop below ends both kinds.
  EXPECT_EQ(m.voice_count(), 2u);
  m.stop(1);
  EXPECT_EQ(m.voice_count(), 0u);
}

TEST(AudioMixer, LoopingVoiceKeepsGoing) {
  AudioMixer m(kRate);
  m.play(1, "ClickClip", true);
  // Three seconds of mixing; a voice that did not loop would be dropped at its clip's end, as the
  // one-shot above is.
  mix(m, kRate * 3);
  EXPECT_EQ(m.voice_count(), 1u);
}

TEST(AudioMixer, SourceGainAndListenerVolumeScaleTheMix) {
  AudioMixer loud(kRate), half(kRate), muted(kRate), master(kRate);
  // Each mixer plays the same clip from its start, so their peaks can be compared. The gains are
  // set after the play and must reach a voice that already exists.
  for (AudioMixer* m : {&loud, &half, &muted, &master}) m->play_one_shot(1, "LiftClip");
  half.set_gain(1, 0.5f);
  muted.set_gain(1, 0);
  const size_t n = kRate / 2;
  const float p = peak(mix(loud, n));
  EXPECT_NEAR(peak(mix(half, n)), p * 0.5f, 1e-4f);
  EXPECT_EQ(peak(mix(muted, n)), 0.0f);
  EXPECT_EQ(peak(mix(master, n, 0.0f)), 0.0f);
}

TEST(AudioMixer, StreamsAreResampledAndNoSourcePauseStopsThem) {
  AudioMixer m(kRate);
  // 4000 samples at 4000 a second last one second, which is 8000 samples at the mixer's rate. The
  // first mix takes 7990 and leaves the stream playing; the next 20 pass its end. The level is
  // constant, so resampling must give 0.25 in the middle whichever samples it blends.
  std::vector<float> speech(kRate / 2, 0.25f);  // half a second at half the rate: one second here
  m.play_stream(speech, kRate / 2, 1.0f);
  m.set_paused(1, true);
  auto out = mix(m, kRate - 10);
  EXPECT_NEAR(out[kRate / 2], 0.25f, 1e-5f);
  EXPECT_TRUE(m.is_stream_playing());
  mix(m, 20);
  EXPECT_FALSE(m.is_stream_playing());
}

TEST(AudioMixer, DroppedSourcesFallSilent) {
  AudioMixer m(kRate);
  m.play(1, "SprayClip", true);
  m.play(2, "WeldClip", true);
  // The callback answers which sources to keep, not which to drop: only 2 gets true, so 1 falls
  // silent.
  m.drop_sources([](uint64_t id) { return id == 2; });
  EXPECT_FALSE(m.is_source_sounding(1));
  EXPECT_TRUE(m.is_source_sounding(2));
}

// Joins a real engine to a sound system. A test acts on the source, then calls pump to carry the
// change over to the mixer, and looks at the mixer's voices.
class SoundSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    object = engine.create_object("AudioPlayer2");
    source = object->add_component<platform::AudioSource>();
    source->clip = "SprayClip";
  }
  // What the shell does after each step: feed the recorded events, then update.
  void pump() {
    for (const platform::Event& e : engine.events().events()) sound.handle(engine, e);
    // Cleared once handled, or the next pump would play the same events again.
    engine.events().clear();
    sound.update(engine, 1.0 / 60);
  }
  platform::Engine engine;
  shell::SoundSystem sound;  // never opened: the mix runs without a device
  platform::SceneObject* object = nullptr;
  platform::AudioSource* source = nullptr;
};

TEST_F(SoundSystemTest, FollowsPlayOncePauseAndUnpauseOfTheSource) {
  source->PlayOneShot("SprayClip");
  pump();
  EXPECT_TRUE(sound.mixer().is_source_sounding(source->id()));
  source->Pause();
  pump();
  // A paused source does not count as sounding, though the mixer still holds its voice, and
  // UnPause alone brings it back without a new PlayOneShot.
  EXPECT_FALSE(sound.mixer().is_source_sounding(source->id()));
  source->UnPause();
  pump();
  EXPECT_TRUE(sound.mixer().is_source_sounding(source->id()));
}

TEST_F(SoundSystemTest, MuteAndVolumeApplyToVoicesAlreadyPlaying) {
  source->Play();
  pump();
  source->mute = true;
  // The first pump started the voice, so this one has to carry the mute to a voice already
  // playing.
  pump();
  std::vector<float> out(2000);
  sound.mixer().mix(out.data(), out.size(), 1);
  EXPECT_EQ(peak(out), 0.0f);
}

TEST_F(SoundSystemTest, ADestroyedSourceStopsSounding) {
  // A looping voice does not end by itself, so its silence below can only come from the source
  // being destroyed.
  source->loop = true;
  source->Play();
  pump();
  // Copied while the source still exists; the pointer must not be used after its object is
  // destroyed.
  const uint64_t id = source->id();
  engine.destroy(object);
  engine.step(1.0 / 60);
  pump();
  EXPECT_FALSE(sound.mixer().is_source_sounding(id));
  EXPECT_EQ(sound.mixer().voice_count(), 0u);
}

TEST_F(SoundSystemTest, EveryButtonClicksOnceEvenWhenItsScreenPlaysAClickToo) {
  // Recorded by hand in place of a real press. Both clicks reach the sound system in one pump, and
  // one voice must come of them, not two.
  engine.events().record("button click", {{"object", "Canvas/Play"}});
  source->PlayOneShot("ButtonClick");  // a screen's own click for the same press
  pump();
  EXPECT_EQ(sound.mixer().voice_count(), 1u);
  std::vector<float> out(2000);
  sound.mixer().mix(out.data(), out.size(), 1);
  EXPECT_GT(peak(out), 0.01f);  // the rest of it, after the frame the pump already mixed
}

TEST_F(SoundSystemTest, SpokenLinesArePlayedThroughTheMixer) {
  auto& tts = engine.service<platform::TextToSpeech>();
  // Speech needs data installed on the machine, so without it the test is skipped rather than
  // failed.
  if (!tts.is_available()) GTEST_SKIP() << "espeak-ng data is not installed";
  ASSERT_GT(tts.speak("Welcome to the workshop", nullptr, nullptr, true, 1, 1, 1, ""), 0u);
  sound.play_speech(engine);
  EXPECT_TRUE(sound.mixer().is_stream_playing());
  // A line said "at once" cuts off the one still playing.
  tts.speak("Next", nullptr, nullptr, true, 1, 1, 1, "");
  sound.play_speech(engine);
  // Speech runs as a stream in the mixer; the count stays at 1 because the second line took the
  // place of the first instead of sounding over it.
  EXPECT_EQ(sound.mixer().voice_count(), 1u);
}

}  // namespace

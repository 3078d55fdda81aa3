// The one-job scene behaviours: drag-to-orbit, spoken labels and self-hiding objects.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>

#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/services/settings_store.h"
#include "platform/standins/text_to_speech.h"
#include "platform/ui/ui.h"
#include "presentation/Active_false_Self.h"
#include "presentation/CameraScript.h"
#include "presentation/SpeakExample.h"

namespace {

// Advances the engine in fixed frames of 1/60 s, so a frame count converts straight to seconds:
// 204 frames are 3.4 s. Without a count it runs a single frame.
void step(platform::Engine& engine, int frames = 1) {
  for (int i = 0; i < frames; ++i) engine.step(1.0 / 60);
}

// Builds an object carrying both the text and the script that speaks it. No frame runs here, so a
// test has to call step() before it looks for a speech event, and can still change settings or the
// store up to then.
platform::SceneObject* label(platform::Engine& engine, const std::string& name, const std::string& text,
                             const std::string& scene_voice = "") {
  platform::SceneObject* o = engine.create_object(name);
  o->add_component<platform::Text>()->set_text(text);
  o->add_component<SpeakExample>()->voiceName = scene_voice;
  return o;
}

// Degrees of the object's position around the origin, in the ground plane.
float bearing(const platform::SceneObject& o) {
  // With x passed first, 0 degrees points along +z and 90 along +x. Results wrap at 180: a camera
  // at (0, 0, -5) reads 180, and ten degrees further reads -170 rather than 190.
  return std::atan2(o.position().x, o.position().z) * platform::kRadToDeg;
}

TEST(CameraScript, TurnsWhileHeldAndStopsInTheReleaseFrame) {
  platform::Engine engine;
  platform::SceneObject* target = engine.create_object("Characters");
  platform::SceneObject* camera = engine.create_object("Main Camera");
  // Five units from the target on the -z side. The last check of the test compares against this
  // radius, so a turn has to be an orbit and not a drift.
  camera->set_position({0, 0, -5});
  auto* script = camera->add_component<CameraScript>();
  script->RotateTarget = target;
  auto& input = engine.input();
  // The axis keeps this value for the whole test, so each check for no turn depends on the button
  // state and not on a mouse at rest.
  input.axes["Mouse X"] = 2;  // 10 degrees a frame at the default speed

  step(engine);
  EXPECT_NEAR(bearing(*camera), 180, 1e-3) << "no turn before the button goes down";
  input.mouse_down[0] = input.mouse_held[0] = true;
  step(engine);
  EXPECT_NEAR(bearing(*camera), -170, 1e-3) << "turns in the frame the button goes down";
  step(engine);
  EXPECT_NEAR(bearing(*camera), -160, 1e-3);
  // Held drops and up rises before the same step, which makes this the release frame. The axis
  // still reads 2, so one more turn would show as -150.
  input.mouse_held[0] = false;
  input.mouse_up[0] = true;
  step(engine);
  EXPECT_NEAR(bearing(*camera), -160, 1e-3) << "no turn in the release frame";
  // Five more frames would add 50 degrees if the drag were still running.
  step(engine, 5);
  EXPECT_NEAR(bearing(*camera), -160, 1e-3) << "no turn while the button is up";
  EXPECT_FALSE(script->MouseClick);
  EXPECT_NEAR(platform::distance(camera->position(), target->position()), 5, 1e-4);
}

// Each row is one way of choosing the voice. Player_Text follows the stored character for 0 and 1,
// and for 7 takes the scene's voice; Maxy and Client_Text keep their own voice even where the
// scene names another.
TEST(SpeakExample, NameAndChosenCharacterPickTheVoice) {
  struct Case {
    const char* name;
    // Empty means the CurrentCharacter key is not written at all, which is a separate case from a
    // stored 0.
    std::optional<int> current_character;
    const char* scene_voice;
    const char* voice;
  };
  const Case cases[] = {
      {"Player_Text", std::nullopt, "", "Samantha"},
      {"Player_Text", 0, "", "Samantha"},
      {"Player_Text", 1, "", "Alex"},
      {"Player_Text", 7, "Victoria", "Victoria"},
      {"Maxy", 1, "Victoria", "Samantha"},
      {"Client_Text", 0, "Samantha", "Alex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + (c.current_character ? std::to_string(*c.current_character) : "none"));
    // A new engine for each row keeps earlier speech events out of the count of one below.
    platform::Engine engine;
    if (c.current_character) engine.store().set_int("CurrentCharacter", *c.current_character);
    label(engine, c.name, "Hello there.", c.scene_voice);
    step(engine);
    auto spoken = engine.events().of_kind("speech");
    // An assert, because the lines after it index the first event and must not run on an empty
    // list.
    ASSERT_EQ(spoken.size(), 1u);
    EXPECT_EQ(spoken[0].fields["voice"], c.voice);
    EXPECT_EQ(spoken[0].fields["text"], "Hello there.");
  }
}

TEST(SpeakExample, RendersTheLineForTheHostToPlay) {
  platform::Engine engine;
  label(engine, "Maxy", "Welcome to the workshop.");
  step(engine);
  // Taking the clips also empties the queue, so they are kept in a local for the checks below, and
  // the second call at the end has to return nothing.
  auto clips = engine.service<platform::TextToSpeech>().take_rendered();
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].text, "Welcome to the workshop.");
  EXPECT_EQ(clips[0].voice, "Samantha");
  EXPECT_TRUE(clips[0].interrupt);
  // Well over half a second of speech at the clip's own rate.
  EXPECT_GT(clips[0].samples.size(), static_cast<size_t>(clips[0].sample_rate / 2));
  EXPECT_EQ(engine.events().of_kind("speech")[0].fields["samples"], clips[0].samples.size());
  EXPECT_TRUE(engine.service<platform::TextToSpeech>().take_rendered().empty());
}

// A host that has nothing to play speech on turns the audio off: the line is still said (its
// voice chosen, the event recorded) with nothing rendered, unless a WAV file of it is asked for.
TEST(TextToSpeech, WithoutAudioTheLineIsRecordedButNotRendered) {
  struct Case {
    bool render_audio;
    const char* wav;
    bool rendered;
  };
  // Three outcomes: audio on renders, audio off without a file gives zero samples, and audio off
  // with a file name still renders and queues one clip.
  const Case cases[] = {{true, "", true}, {false, "", false}, {false, "line.wav", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.render_audio ? "audio" : "no audio") + " " + c.wav);
    platform::Engine engine;
    engine.service<platform::Settings>().set("speech.render_audio", c.render_audio);
    auto& tts = engine.service<platform::TextToSpeech>();
    // A named copy, since speak() is given the voice by address. The dereference relies on Alex
    // being among the known voices.
    const platform::Voice voice = *tts.find_voice("Alex");
    const size_t samples = tts.speak("Can you fix my car?", nullptr, &voice, true, 1, 1, 1, c.wav);
    EXPECT_EQ(samples > 0, c.rendered);
    EXPECT_EQ(tts.take_rendered().size(), c.rendered ? 1u : 0u);
    auto spoken = engine.events().of_kind("speech");
    ASSERT_EQ(spoken.size(), 1u);
    EXPECT_EQ(spoken[0].fields["text"], "Can you fix my car?");
    EXPECT_EQ(spoken[0].fields["voice"], "Alex");
    // The event carries the same number speak() returned, including 0 when nothing was rendered.
    EXPECT_EQ(spoken[0].fields["samples"], samples);
  }
}

TEST(SpeakExample, SpeaksOnlyTheFirstTimeItsObjectIsActive) {
  platform::Engine engine;
  platform::SceneObject* o = label(engine, "Client_Text", "Can you fix my car?");
  step(engine);
  // The object is off for one frame and then on for three. Speaking on every enable would bring
  // the count to 2.
  o->set_active(false);
  step(engine);
  o->set_active(true);
  step(engine, 3);
  EXPECT_EQ(engine.events().count("speech"), 1u);
}

// Runs in a fresh process: espeak-ng is set up once per process and would already be running.
TEST(SpeakExampleDeathTest, MissingSpeechDataIsLoggedAndRecordedSilently) {
  // In this style the child process runs the test binary again from its start up to the death
  // test, so the directory lines below run there too. Creating a directory that already exists is
  // not an error, which makes that harmless.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto empty_dir = std::filesystem::temp_directory_path() / "torvane-no-espeak-data";
  std::filesystem::create_directories(empty_dir);
  // The block runs in the child, where failed expectations would not reach the parent. The checks
  // are therefore folded into one bool and reported through the exit code, 0 meaning that all of
  // them held.
  EXPECT_EXIT(
      {
        platform::Engine engine;
        engine.service<platform::Settings>().set("speech.espeak_data_path", empty_dir.string());
        label(engine, "Player_Text", "Hello.");
        step(engine);
        auto spoken = engine.events().of_kind("speech");
        const bool ok = spoken.size() == 1 && spoken[0].fields["samples"] == 0 &&
                        engine.log().contains("espeak-ng could not load") &&
                        engine.service<platform::TextToSpeech>().take_rendered().empty();
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Active_false_Self, EnabledDuringAPauseHidesThreeAndAHalfSecondsAfterTimeRuns) {
  platform::Engine engine;
  platform::SceneObject* panel = engine.create_object("PurchaseSuccessPanel");
  panel->set_active(false);
  panel->add_component<Active_false_Self>();
  // Time is stopped before the panel is enabled, so the whole wait begins inside the pause.
  engine.set_time_scale(0);
  panel->set_active(true);
  // 600 frames are 10 s of unscaled time, far beyond the 3.5 s wait, so a timer that ignored the
  // time scale would already have hidden the panel.
  step(engine, 600);
  EXPECT_TRUE(panel->active_self()) << "paused: stays visible";
  engine.set_time_scale(1);
  step(engine, 204);  // 3.4 s
  EXPECT_TRUE(panel->active_self());
  // Brings the running time to 216 frames, or 3.6 s. Together with the check at 3.4 s this
  // brackets the hide without depending on the exact frame.
  step(engine, 12);
  EXPECT_FALSE(panel->active_self());

  panel->set_active(true);  // each enable shows it again for 3.5 s
  step(engine, 204);
  EXPECT_TRUE(panel->active_self());
  // The same bracket as before. A timer that ran only on the first enable would leave the panel
  // showing here.
  step(engine, 12);
  EXPECT_FALSE(panel->active_self());
}

}  // namespace

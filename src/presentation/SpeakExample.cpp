// Spoken labels: the object's name picks the voice ("Player_Text" follows the chosen mechanic).
#include "presentation/SpeakExample.h"

#include "platform/core/engine.h"
#include "platform/services/settings_store.h"
#include "platform/standins/text_to_speech.h"
#include "platform/ui/ui.h"
#include "shared/SettingsKeys.h"

void SpeakExample::reflect(platform::TypeBuilder<SpeakExample>& t) {
  t.field("txt", &SpeakExample::txt);
  t.field("voiceName", &SpeakExample::voiceName);
}
TORVANE_REGISTER(SpeakExample)

// Runs once per behaviour, so a label switched off and on again is not spoken twice.
void SpeakExample::start() {
  const std::string& name = object()->name();
  if (name == "Player_Text") {
    // First mechanic "Samantha", second "Alex"; any other stored value keeps the scene's voice.
    const int character = engine().store().get_int(SettingsKeys::CurrentCharacter);
    if (character == 0) voiceName = "Samantha";
    if (character == 1) voiceName = "Alex";
  } else {
    voiceName = name == "Maxy" ? "Samantha" : "Alex";
  }

  txt = object()->get_component<platform::Text>();
  if (!txt) {
    engine().log().error("SpeakExample: \"" + object()->path() + "\" has no text label to speak");
    return;
  }
  auto& speech = engine().service<platform::TextToSpeech>();
  const auto voice = speech.find_voice(voiceName);
  speech.speak(txt->text(), nullptr, voice ? &*voice : nullptr, true, 1, 1, 1, "");
}

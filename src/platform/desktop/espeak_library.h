// espeak-ng, opened the first time speech is rendered. The program does not link it: it pulls in
// the sound servers' client libraries (through libpcaudio) at every start, and most runs (the
// headless ones without an event file) never render a line. The types and constants still come
// from espeak-ng's own headers.
#pragma once
#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <string>

namespace platform {

// The espeak-ng functions the synthesizer calls, with espeak-ng's own prototypes.
struct EspeakLibrary {
  decltype(&espeak_ng_InitializePath) initialize_path = nullptr;
  decltype(&espeak_ng_Initialize) initialize = nullptr;
  decltype(&espeak_ng_ClearErrorContext) clear_error_context = nullptr;
  decltype(&espeak_ng_InitializeOutput) initialize_output = nullptr;
  decltype(&espeak_ng_GetSampleRate) get_sample_rate = nullptr;
  decltype(&espeak_ng_GetStatusCodeMessage) get_status_code_message = nullptr;
  decltype(&espeak_SetSynthCallback) set_synth_callback = nullptr;
  decltype(&espeak_ng_SetVoiceByName) set_voice_by_name = nullptr;
  decltype(&espeak_ng_SetParameter) set_parameter = nullptr;
  decltype(&espeak_ng_Synthesize) synthesize = nullptr;
  decltype(&espeak_ng_Synchronize) synchronize = nullptr;
};

// The espeak-ng the desktop build was made against.
inline constexpr const char* kEspeakLibraryFile = "libespeak-ng.so.1";

// Opens `file` once per process; later calls, from any thread, get the same table or the same
// error: nullptr with "libespeak-ng.so.1 could not be loaded: <why>" (or the missing function).
const EspeakLibrary* load_espeak_library(const std::string& file, std::string& error);

}  // namespace platform

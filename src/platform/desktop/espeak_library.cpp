// Opening espeak-ng and resolving the functions of EspeakLibrary, once per file and process.
#include "platform/desktop/espeak_library.h"

#include "platform/desktop/shared_library.h"

namespace platform {
namespace {

using Loaded = LoadedLibrary<EspeakLibrary>;

// Builds the function table all or nothing: open the library, bind each pointer, and hand the
// table over only if every bind worked. It runs under load_library_once's lock, and its result,
// good or bad, is kept for that file name.
Loaded load(const std::string& file) {
  Loaded out;
  void* handle = open_shared_library(file, out.error);
  if (!handle) return out;
  auto lib = std::make_unique<EspeakLibrary>();
  auto bind = [&](const char* name, auto& fn) { return bind_library_function(handle, file, name, fn, out.error); };
  // The && chain stops at the first missing function, so out.error names that one and no later
  // bind overwrites it.
  const bool bound =
      bind("espeak_ng_InitializePath", lib->initialize_path) && bind("espeak_ng_Initialize", lib->initialize) &&
      bind("espeak_ng_ClearErrorContext", lib->clear_error_context) &&
      bind("espeak_ng_InitializeOutput", lib->initialize_output) &&
      bind("espeak_ng_GetSampleRate", lib->get_sample_rate) &&
      bind("espeak_ng_GetStatusCodeMessage", lib->get_status_code_message) &&
      bind("espeak_SetSynthCallback", lib->set_synth_callback) &&
      bind("espeak_ng_SetVoiceByName", lib->set_voice_by_name) && bind("espeak_ng_SetParameter", lib->set_parameter) &&
      bind("espeak_ng_Synthesize", lib->synthesize) && bind("espeak_ng_Synchronize", lib->synchronize);
  // A partly filled table is freed here, so callers need not test single pointers.
  if (bound) out.library = std::move(lib);
  return out;
}

}  // namespace

// On success error is left as it was, so test the returned pointer.
const EspeakLibrary* load_espeak_library(const std::string& file, std::string& error) {
  return load_library_once<EspeakLibrary>(file, error, load);
}

}  // namespace platform

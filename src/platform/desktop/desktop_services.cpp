// The desktop's host services, registered for every program that links the platform.
#include "platform/desktop/curl_web_client.h"
#include "platform/desktop/espeak_synthesizer.h"
#include "platform/desktop/spawn_launcher.h"
#include "platform/desktop/thread_worker.h"
#include "platform/services/host_services.h"

namespace platform {
namespace {

// Hands the platform a table of factories while static objects are initialised, before main uses
// them. Each lambda builds a desktop class and returns it through its service interface, so
// registering creates no service. kBefore is never read; it exists so that its initialiser runs.
[[maybe_unused]] const HostServiceFactories kBefore = register_host_services({
    .web_client = [](const WebLimits& limits, EventLog* events) -> std::unique_ptr<WebClient> {
      return std::make_unique<CurlWebClient>(limits, events);
    },
    .url_opener = [](const std::string& program) -> std::unique_ptr<UrlOpener> {
      // The given name replaces the opener's own default, even when it is empty; open() then
      // returns false.
      return std::make_unique<SpawnUrlOpener>(program);
    },
    .program_launcher = []() -> std::unique_ptr<ProgramLauncher> { return std::make_unique<SpawnLauncher>(); },
    .speech = [](const std::string& data_path, Log& log) -> std::unique_ptr<SpeechSynthesizer> {
      return std::make_unique<EspeakSynthesizer>(data_path, log);
    },
    .background_worker = [](BackgroundWorker::AtExit at_exit) -> std::unique_ptr<BackgroundWorker> {
      return std::make_unique<ThreadWorker>(at_exit);
    },
});

}  // namespace
}  // namespace platform

// The services whose implementation depends on the kind of host: web requests, link opening,
// starting other programs, speech synthesis and background workers. The engine and the game reach
// them only through their interfaces; each kind of host brings its implementations and registers
// them here during static initialisation (the desktop's are in platform/desktop). A host may
// still hand the engine other objects at start (Engine::set_web, Device::set_url_opener ...).
//
// Where nothing is registered (or a factory makes nothing) the make_ calls return stand-ins that do nothing and say so:
// a web client whose requests fail with "no web client on this host", a launcher that starts nothing, speech that is
// never available and a worker that runs jobs inline.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/services/background_worker.h"
#include "platform/services/device.h"
#include "platform/services/program_launcher.h"
#include "platform/services/speech_synthesizer.h"
#include "platform/services/web.h"

namespace platform {

class EventLog;
class Log;

struct HostServiceFactories {
  std::function<std::unique_ptr<WebClient>(const WebLimits&, EventLog*)> web_client;
  std::function<std::unique_ptr<UrlOpener>(const std::string& program)> url_opener;
  std::function<std::unique_ptr<ProgramLauncher>()> program_launcher;
  // `data_path`: the synthesizer's own data folder, empty for its default.
  std::function<std::unique_ptr<SpeechSynthesizer>(const std::string& data_path, Log&)> speech;
  std::function<std::unique_ptr<BackgroundWorker>(BackgroundWorker::AtExit)> background_worker;
};

// Every member given replaces the one registered before; empty members leave it. Returns what
// was registered before the call (tests put it back).
HostServiceFactories register_host_services(const HostServiceFactories& factories);

std::unique_ptr<WebClient> make_web_client(const WebLimits& limits, EventLog* events);
// Opens links with `program` where the host starts programs ("xdg-open"); a host with its own way
// of opening links ignores it.
std::unique_ptr<UrlOpener> make_url_opener(const std::string& program);
std::unique_ptr<ProgramLauncher> make_program_launcher();
std::unique_ptr<SpeechSynthesizer> make_speech_synthesizer(const std::string& data_path, Log& log);
std::unique_ptr<BackgroundWorker> make_background_worker(BackgroundWorker::AtExit at_exit);

}  // namespace platform

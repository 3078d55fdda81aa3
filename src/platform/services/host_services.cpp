// The registry of the host's service implementations, and the stand-ins used without one.
#include "platform/services/host_services.h"

#include <vector>

namespace platform {
namespace {

HostServiceFactories& registered() {
  static HostServiceFactories f;
  return f;
}

class NoWebClient : public WebClient {
 public:
  std::shared_ptr<WebRequest> get(const std::string& url) override {
    auto r = std::make_shared<WebRequest>(url);
    waiting_.push_back(r);
    return r;
  }
  // Completed on the next poll, as a refused request of a real client is.
  void poll() override {
    // The list is emptied before anything completes, so a get() made during a completion waits for
    // the next poll instead of growing the vector being looped over.
    std::vector<std::shared_ptr<WebRequest>> due;
    due.swap(waiting_);
    for (auto& r : due) r->complete(0, {}, "no web client on this host");
  }
  size_t in_flight() const override { return waiting_.size(); }
  // Zero even while requests wait, as no transfer stands behind them; with this client
  // Engine::web_in_flight() is false although in_flight() may not be.
  size_t transfers_running() const override { return 0; }
  size_t transfers_unfinished() const override { return 0; }

 private:
  std::vector<std::shared_ptr<WebRequest>> waiting_;
};

class NoLauncher : public ProgramLauncher {
 public:
  bool launch(const std::string&, const std::vector<std::string>&) override { return false; }
};

class NoUrlOpener : public UrlOpener {
 public:
  bool open(const std::string&) override { return false; }
};

class NoSpeech : public SpeechSynthesizer {
 public:
  bool is_available() const override { return false; }
  bool speak(const std::string&, const std::string&, float, float, float, SpeechRender&, std::string& error) override {
    error = "no speech synthesizer on this host";
    return false;
  }
};

}  // namespace

HostServiceFactories register_host_services(const HostServiceFactories& f) {
  HostServiceFactories& r = registered();
  // Must be a copy taken before the assignments below: `r` refers to the table itself and would
  // show the new factories.
  HostServiceFactories before = r;
  if (f.web_client) r.web_client = f.web_client;
  if (f.url_opener) r.url_opener = f.url_opener;
  if (f.program_launcher) r.program_launcher = f.program_launcher;
  if (f.speech) r.speech = f.speech;
  if (f.background_worker) r.background_worker = f.background_worker;
  return before;
}

std::unique_ptr<WebClient> make_web_client(const WebLimits& limits, EventLog* events) {
  if (registered().web_client)
    if (auto made = registered().web_client(limits, events)) return made;
  return std::make_unique<NoWebClient>();
}

std::unique_ptr<UrlOpener> make_url_opener(const std::string& program) {
  if (registered().url_opener)
    if (auto made = registered().url_opener(program)) return made;
  return std::make_unique<NoUrlOpener>();
}

std::unique_ptr<ProgramLauncher> make_program_launcher() {
  if (registered().program_launcher)
    if (auto made = registered().program_launcher()) return made;
  return std::make_unique<NoLauncher>();
}

std::unique_ptr<SpeechSynthesizer> make_speech_synthesizer(const std::string& data_path, Log& log) {
  if (registered().speech)
    if (auto made = registered().speech(data_path, log)) return made;
  return std::make_unique<NoSpeech>();
}

// The exit policy goes only to a registered factory; the inline fallback takes none.
std::unique_ptr<BackgroundWorker> make_background_worker(BackgroundWorker::AtExit at_exit) {
  if (registered().background_worker)
    if (auto made = registered().background_worker(at_exit)) return made;
  return std::make_unique<InlineWorker>();
}

}  // namespace platform

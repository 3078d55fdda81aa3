// The browser's host services, registered for the page when it starts: fetch for web requests,
// new tabs for links, speech synthesis by the browser itself, and jobs run where they are posted
// (the page has one thread). Programs are never started from a page: the stand-in launcher says so.
#include "app/web/browser.h"
#include "app/web/fetch_web_client.h"
#include "platform/services/host_services.h"

namespace web {
namespace {

class NewTabUrlOpener : public platform::UrlOpener {
 public:
  bool open(const std::string& url) override { return open_in_new_tab(url); }
};

// The browser speaks the line itself, so nothing is rendered for the game's audio.
class BrowserSpeech : public platform::SpeechSynthesizer {
 public:
  bool is_available() const override { return true; }
  bool speak(const std::string& text, const std::string& voice, float rate, float pitch, float volume,
             platform::SpeechRender& out, std::string&) override {
    out.samples.clear();
    web::speak(text, voice, rate, pitch, volume);
    return true;
  }
};

[[maybe_unused]] const platform::HostServiceFactories kBefore = platform::register_host_services({
    .web_client = [](const platform::WebLimits& limits, platform::EventLog* events)
        -> std::unique_ptr<platform::WebClient> { return std::make_unique<FetchWebClient>(limits, events); },
    .url_opener = [](const std::string&) -> std::unique_ptr<platform::UrlOpener> {
      return std::make_unique<NewTabUrlOpener>();
    },
    .program_launcher = {},
    .speech = [](const std::string&, platform::Log&) -> std::unique_ptr<platform::SpeechSynthesizer> {
      return std::make_unique<BrowserSpeech>();
    },
    .background_worker = [](platform::BackgroundWorker::AtExit) -> std::unique_ptr<platform::BackgroundWorker> {
      return std::make_unique<platform::InlineWorker>();
    },
});

}  // namespace
}  // namespace web

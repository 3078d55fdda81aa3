// Web requests in the browser: GETs through the page's fetch (emscripten_fetch), completed on the
// engine's poll like the desktop's curl client, with the same limits and events.
#pragma once
#include <memory>
#include <string>

#include "platform/services/web.h"

namespace platform {
class EventLog;
}

namespace web {

class FetchWebClient : public platform::WebClient {
 public:
  explicit FetchWebClient(platform::WebLimits limits = {}, platform::EventLog* events = nullptr);
  ~FetchWebClient() override;
  std::shared_ptr<platform::WebRequest> get(const std::string& url) override;
  void poll() override;
  size_t in_flight() const override;
  size_t transfers_running() const override;
  size_t transfers_unfinished() const override;
  void set_offline(bool offline) override { offline_ = offline; }

  // While a script plays on the fixed clock before the page's loop starts, the page never returns
  // to the browser, which therefore never calls back: requests made then are made with a blocking
  // request instead (the browser's time-out does not apply to those), parked, and completed on the
  // next poll like any other, so a script step that waits on one sees it finish between frames.
  static void set_blocking(bool blocking);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool offline_ = false;
};

}  // namespace web

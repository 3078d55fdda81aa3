// Web requests in the browser: GETs through the page's fetch (emscripten_fetch), completed on the
// engine's poll like the desktop's curl client, with the same limits and events.
#pragma once
#include <memory>
#include <string>

#include "platform/services/web_client_base.h"

namespace platform {
class EventLog;
}

namespace web {

class FetchWebClient : public platform::WebClientBase {
 public:
  explicit FetchWebClient(platform::WebLimits limits = {}, platform::EventLog* events = nullptr);
  ~FetchWebClient() override;
  size_t transfers_running() const override;
  size_t transfers_unfinished() const override;

  // While a script plays on the fixed clock before the page's loop starts, the page never returns
  // to the browser, which therefore never calls back: requests made then are made with a blocking
  // request instead (the browser's time-out does not apply to those), parked, and completed on the
  // next poll like any other, so a script step that waits on one sees it finish between frames.
  static void set_blocking(bool blocking);

 private:
  void start(const std::shared_ptr<platform::WebRequest>& request) override;
  void collect() override;

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace web

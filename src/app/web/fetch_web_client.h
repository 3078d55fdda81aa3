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

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool offline_ = false;
};

}  // namespace web

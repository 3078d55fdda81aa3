// The desktop's web client: libcurl's multi interface on a thread of its own.
#pragma once
#include <memory>
#include <string>

#include "platform/services/web.h"

namespace platform {

// libcurl multi interface. Records "web request started" / "web request finished" events.
class CurlWebClient : public WebClient {
 public:
  explicit CurlWebClient(WebLimits limits = {}, EventLog* events = nullptr);
  ~CurlWebClient() override;
  std::shared_ptr<WebRequest> get(const std::string& url) override;
  void poll() override;
  size_t in_flight() const override;
  size_t transfers_running() const override;
  size_t transfers_unfinished() const override;
  // Blocks until every request is done or the wait runs out; for tests and tools only.
  void wait_all(long max_ms);
  void set_offline(bool offline) override { offline_ = offline; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool offline_ = false;
};

}  // namespace platform

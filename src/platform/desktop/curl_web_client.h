// The desktop's web client: libcurl's multi interface on a thread of its own.
#pragma once
#include <memory>
#include <string>

#include "platform/desktop/curl_library.h"
#include "platform/services/web_client_base.h"

namespace platform {

// libcurl multi interface. Records "web request started" / "web request finished" events.
// libcurl (from `library_file`) and the transfer thread start with the first request; when the
// library cannot be loaded, every request fails with the reason, as a transfer that could not be
// set up does.
class CurlWebClient : public WebClientBase {
 public:
  explicit CurlWebClient(WebLimits limits = {}, EventLog* events = nullptr,
                         std::string library_file = kCurlLibraryFile);
  ~CurlWebClient() override;
  size_t transfers_running() const override;
  size_t transfers_unfinished() const override;
  // Blocks until every request is done or the wait runs out; for tests and tools only.
  void wait_all(long max_ms);

 private:
  void start(const std::shared_ptr<WebRequest>& request) override;
  void collect() override;

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform

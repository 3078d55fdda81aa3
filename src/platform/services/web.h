// HTTP GET requests, performed in the background and polled once a frame from the main thread.
// Which client performs them is the host's (platform/services/host_services.h; the desktop's is
// platform/desktop/curl_web_client.h).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/sequence.h"

namespace platform {

class EventLog;

struct WebLimits {
  long connect_timeout_ms = 10000;
  long total_timeout_ms = 30000;
  size_t max_body_bytes = 8u << 20;  // bodies past this fail with an error, not a partial result
  long max_redirects = 5;
};

// One GET. Filled in by the client's poll(); read-only to the game.
class WebRequest {
 public:
  explicit WebRequest(std::string url) : url_(std::move(url)) {}
  const std::string& url() const { return url_; }
  bool is_done() const { return done_; }
  // Done with a 2xx status and no transport error.
  bool is_success() const { return done_ && error_.empty() && status_ >= 200 && status_ < 300; }
  long status() const { return status_; }  // 0 when no response arrived
  // Transport or protocol error, or "HTTP <status>" for a non-2xx answer; empty on success.
  const std::string& error() const { return error_; }
  const std::vector<uint8_t>& bytes() const { return body_; }
  // Moves the body out (bytes() is empty afterwards): a big download handed on without a copy.
  std::vector<uint8_t> take_bytes() { return std::move(body_); }
  std::string text() const { return std::string(body_.begin(), body_.end()); }

  // Used by clients to complete the request.
  void complete(long status, std::vector<uint8_t> body, std::string error) {
    status_ = status;
    body_ = std::move(body);
    error_ = std::move(error);
    done_ = true;
  }

 private:
  std::string url_;
  bool done_ = false;
  long status_ = 0;
  std::vector<uint8_t> body_;
  std::string error_;
};

class WebClient {
 public:
  virtual ~WebClient() = default;
  // Starts a GET; never blocks. Only http and https are allowed: other schemes complete at once
  // with an error on the next poll.
  virtual std::shared_ptr<WebRequest> get(const std::string& url) = 0;
  // Advances transfers and completes finished requests; called once a frame by the engine.
  virtual void poll() = 0;
  virtual size_t in_flight() const = 0;
  // Of those, the requests at the network; a refused one completes on the next poll without it.
  virtual size_t transfers_running() const { return in_flight(); }
  // Of those, the ones whose answer has not arrived yet; the next poll completes the others. A
  // client that completes its requests only in poll() has none. A headless host waits for this
  // to reach 0 before its next frame, so how long the network takes never shows in game time.
  virtual size_t transfers_unfinished() const = 0;
  // While offline every new request fails at once with "offline" (the reachability override).
  virtual void set_offline(bool) {}
};

// Form-style escaping: letters, digits and "-_.*" (and nothing else) pass; space becomes "+";
// every other byte of the UTF-8 text becomes "%xx" with lowercase hex ("Café" -> "Caf%c3%a9").
std::string url_escape(std::string_view text);
// Percent-escaping for a value inside a URL query: like url_escape but space becomes "%20".
std::string url_escape_component(std::string_view text);

// A sequence waits for a request to finish: `co_await wait_request(req);`.
SequenceAwaiter wait_request(std::shared_ptr<WebRequest> request);

}  // namespace platform

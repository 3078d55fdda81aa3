// What every web client does around its transfers, whatever performs them (libcurl on the desktop,
// the browser's fetch in a page): the "web request started" and "web request finished" events, the
// offline override, and the refusal of anything but http and https before a transfer exists.
// A client derives from it and brings only the transfers: start(), collect(), transfers_running().
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/web.h"

namespace platform {

class WebClientBase : public WebClient {
 public:
  // Records "web request started"; while offline the request fails at once with "offline"; a URL
  // that is not http or https fails on the next poll, never reaching start().
  std::shared_ptr<WebRequest> get(const std::string& url) final;
  // Completes refused requests, then lets the client collect its finished transfers.
  void poll() final;
  size_t in_flight() const final { return transfers_running() + refused_.size(); }
  size_t transfers_running() const override = 0;
  void set_offline(bool offline) final { offline_ = offline; }

 protected:
  explicit WebClientBase(EventLog* events) : events_(events) {}
  // Refused requests still waiting for a poll complete without events as the client goes.
  ~WebClientBase() override;

  // Starts the transfer of a request that passed the checks; never blocks the frame for long.
  virtual void start(const std::shared_ptr<WebRequest>& request) = 0;
  // Hands the transfers that finished since the last poll to their requests, through finish().
  virtual void collect() = 0;

  // Fails the request on the next poll, as a refused one (a transfer that could not be set up).
  void refuse(std::shared_ptr<WebRequest> request, std::string error);
  // Completes the request and records "web request finished".
  void finish(WebRequest& request, long status, std::vector<uint8_t> body, std::string error);

 private:
  EventLog* events_ = nullptr;
  bool offline_ = false;
  std::vector<std::pair<std::shared_ptr<WebRequest>, std::string>> refused_;
};

// True for "http://..." and "https://..." in any letter case.
bool has_web_scheme(const std::string& url);

}  // namespace platform

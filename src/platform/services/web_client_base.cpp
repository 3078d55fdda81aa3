// The checks and events every web client shares; see web_client_base.h.
#include "platform/services/web_client_base.h"

#include <algorithm>

#include "platform/core/event_log.h"

namespace platform {

// Decides what becomes of a GET before a derived client transfers it. get() completes it at once
// when offline, queues it as refused when the scheme is wrong, or hands it to start(). poll()
// completes the queued refusals first and then calls collect().
bool has_web_scheme(const std::string& url) {
  const auto colon = url.find("://");
  if (colon == std::string::npos) return false;
  std::string scheme = url.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return scheme == "http" || scheme == "https";
}

WebClientBase::~WebClientBase() {
  // Callers may still hold these requests; without this their is_done() would stay false.
  for (auto& [request, error] : refused_) request->complete(0, {}, error);
}

std::shared_ptr<WebRequest> WebClientBase::get(const std::string& url) {
  auto request = std::make_shared<WebRequest>(url);
  if (events_) events_->record("web request started", {{"url", url}});
  if (offline_) {
    finish(*request, 0, {}, "offline");
    return request;
  }
  // A typo or a hostile link never reaches the file system or another protocol.
  if (!has_web_scheme(url)) {
    refuse(request, "only http and https URLs are allowed");
    return request;
  }
  start(request);
  return request;
}

void WebClientBase::poll() {
  // Emptied before the loop, so in_flight() no longer counts these requests while they complete,
  // and a refusal added meanwhile waits for the next poll.
  auto refused = std::move(refused_);
  refused_.clear();
  for (auto& [request, error] : refused) finish(*request, 0, {}, std::move(error));
  collect();
}

void WebClientBase::refuse(std::shared_ptr<WebRequest> request, std::string error) {
  refused_.emplace_back(std::move(request), std::move(error));
}

void WebClientBase::finish(WebRequest& request, long status, std::vector<uint8_t> body, std::string error) {
  // Read before the move below, which would leave 0 to report; error is copied there because the
  // event still needs it.
  const size_t bytes = body.size();
  request.complete(status, std::move(body), error);
  if (events_)
    events_->record("web request finished",
                    {{"url", request.url()}, {"status", status}, {"error", error}, {"bytes", bytes}});
}

}  // namespace platform

// Web requests on the browser's fetch; see fetch_web_client.h.
//
// The browser calls back between frames, on the page's only thread: a finished transfer is parked
// and handed to its request on the next poll, so the game sees results at the same point of the
// frame as on the desktop.
#include "app/web/fetch_web_client.h"

#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/event_log.h"

namespace web {

namespace {

// Only http and https, in any letter case: anything else never reaches the browser.
bool has_web_scheme(const std::string& url) {
  const auto colon = url.find("://");
  if (colon == std::string::npos) return false;
  std::string scheme = url.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return scheme == "http" || scheme == "https";
}

}  // namespace

struct FetchWebClient::Impl {
  struct Transfer {
    Impl* owner = nullptr;
    std::shared_ptr<platform::WebRequest> request;
    emscripten_fetch_t* fetch = nullptr;
    bool done = false, too_large = false;
    long status = 0;
    std::vector<uint8_t> body;
    std::string error;
  };

  platform::WebLimits limits;
  platform::EventLog* events = nullptr;
  std::vector<std::unique_ptr<Transfer>> running;
  std::vector<std::pair<std::shared_ptr<platform::WebRequest>, std::string>> refused;

  void finish(platform::WebRequest& request, long status, std::vector<uint8_t> body, std::string error) {
    const size_t bytes = body.size();
    request.complete(status, std::move(body), error);
    if (events)
      events->record("web request finished",
                     {{"url", request.url()}, {"status", status}, {"error", error}, {"bytes", bytes}});
  }

  static void on_done(emscripten_fetch_t* f) {
    auto* t = static_cast<Transfer*>(f->userData);
    t->status = f->status;
    if (t->too_large) {
      t->error = "body larger than " + std::to_string(t->owner->limits.max_body_bytes) + " bytes";
    } else if (f->status == 0) {
      // The browser hides why (network down, refused, blocked by CORS): it only says it failed.
      t->error = f->statusText[0] ? f->statusText : "the request failed";
    } else {
      if (f->numBytes > 0 && f->data)
        t->body.assign(reinterpret_cast<const uint8_t*>(f->data),
                       reinterpret_cast<const uint8_t*>(f->data) + f->numBytes);
      if (f->status < 200 || f->status >= 300) t->error = "HTTP " + std::to_string(f->status);
    }
    t->done = true;
    t->fetch = nullptr;
    emscripten_fetch_close(f);
  }

  // Stops a body past the limit as it arrives rather than after the whole of it is in memory.
  static void on_progress(emscripten_fetch_t* f) {
    auto* t = static_cast<Transfer*>(f->userData);
    const uint64_t seen = std::max<uint64_t>(f->totalBytes, f->dataOffset + f->numBytes);
    if (!t->too_large && seen > t->owner->limits.max_body_bytes) t->too_large = true;
  }
};

FetchWebClient::FetchWebClient(platform::WebLimits limits, platform::EventLog* events)
    : impl_(std::make_unique<Impl>()) {
  impl_->limits = limits;
  impl_->events = events;
}

FetchWebClient::~FetchWebClient() {
  for (auto& t : impl_->running)
    if (t->fetch) emscripten_fetch_close(t->fetch);  // cancels; no callback follows
}

std::shared_ptr<platform::WebRequest> FetchWebClient::get(const std::string& url) {
  auto request = std::make_shared<platform::WebRequest>(url);
  if (impl_->events) impl_->events->record("web request started", {{"url", url}});
  if (offline_) {
    impl_->finish(*request, 0, {}, "offline");
    return request;
  }
  if (!has_web_scheme(url)) {
    impl_->refused.emplace_back(request, "only http and https URLs are allowed");
    return request;
  }
  auto t = std::make_unique<Impl::Transfer>();
  t->owner = impl_.get();
  t->request = request;
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs = static_cast<unsigned long>(std::max(0L, impl_->limits.total_timeout_ms));
  attr.userData = t.get();
  attr.onsuccess = &Impl::on_done;
  attr.onerror = &Impl::on_done;
  attr.onprogress = &Impl::on_progress;
  t->fetch = emscripten_fetch(&attr, url.c_str());
  impl_->running.push_back(std::move(t));
  return request;
}

void FetchWebClient::poll() {
  auto refused = std::move(impl_->refused);
  impl_->refused.clear();
  for (auto& [request, error] : refused) impl_->finish(*request, 0, {}, std::move(error));
  auto& running = impl_->running;
  for (auto it = running.begin(); it != running.end();) {
    Impl::Transfer& t = **it;
    if (!t.done) {
      ++it;
      continue;
    }
    if (t.too_large) t.body.clear();
    impl_->finish(*t.request, t.status, std::move(t.body), std::move(t.error));
    it = running.erase(it);
  }
}

size_t FetchWebClient::in_flight() const {
  return impl_->running.size() + impl_->refused.size();
}

size_t FetchWebClient::transfers_running() const {
  return impl_->running.size();
}

size_t FetchWebClient::transfers_unfinished() const {
  return static_cast<size_t>(
      std::count_if(impl_->running.begin(), impl_->running.end(), [](const auto& t) { return !t->done; }));
}

}  // namespace web

// HTTP GET on the libcurl multi interface, advanced once a frame without blocking.
#include "platform/services/web.h"

#include <curl/curl.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <map>
#include <mutex>

#include "platform/core/engine.h"
#include "platform/core/event_log.h"

namespace platform {

namespace {

// curl_global_init is not thread-safe and must run before any other curl call; it is never
// undone because other parts of the process may still hold easy handles at exit.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// True for "http://..." and "https://..." in any letter case; everything else is refused before
// curl sees it, so a typo or a hostile link never reaches the file system or another protocol.
bool has_web_scheme(const std::string& url) {
  const auto colon = url.find("://");
  if (colon == std::string::npos) return false;
  std::string scheme = url.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return scheme == "http" || scheme == "https";
}

struct Transfer {
  std::shared_ptr<WebRequest> request;
  std::vector<uint8_t> body;
  size_t max_body = 0;
  bool too_large = false;
  char error[CURL_ERROR_SIZE] = {};
};

size_t write_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (t->body.size() + n > t->max_body) {
    t->too_large = true;
    return 0;  // anything but n aborts the transfer with CURLE_WRITE_ERROR
  }
  t->body.insert(t->body.end(), data, data + n);
  return n;
}

std::string escape(std::string_view text, const char* space) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '*';
    if (plain) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += space;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xf];
    }
  }
  return out;
}

}  // namespace

struct CurlWebClient::Impl {
  WebLimits limits;
  EventLog* events = nullptr;
  CURLM* multi = nullptr;
  std::map<CURL*, std::unique_ptr<Transfer>> running;
  // Requests refused before reaching curl; completed on the next poll like any other.
  std::vector<std::pair<std::shared_ptr<WebRequest>, std::string>> refused;

  void finish(WebRequest& request, long status, std::vector<uint8_t> body, std::string error) {
    const size_t bytes = body.size();
    request.complete(status, std::move(body), error);
    if (events)
      events->record("web request finished",
                     {{"url", request.url()}, {"status", status}, {"error", error}, {"bytes", bytes}});
  }

  void collect(CURL* easy, CURLcode code) {
    auto it = running.find(easy);
    assert(it != running.end() && "curl reported a transfer this client never started");
    std::unique_ptr<Transfer> t = std::move(it->second);
    running.erase(it);
    curl_multi_remove_handle(multi, easy);

    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(easy);

    std::string error;
    if (t->too_large) {
      error = "body larger than " + std::to_string(limits.max_body_bytes) + " bytes";
    } else if (code != CURLE_OK) {
      error = t->error[0] ? t->error : curl_easy_strerror(code);
    } else if (status < 200 || status >= 300) {
      error = "HTTP " + std::to_string(status);
    }
    // A transport failure keeps no half-received body; an HTTP error keeps the server's answer.
    if (code != CURLE_OK || t->too_large) t->body.clear();
    finish(*t->request, status, std::move(t->body), std::move(error));
  }
};

CurlWebClient::CurlWebClient(WebLimits limits, EventLog* events) : impl_(std::make_unique<Impl>()) {
  init_curl_once();
  impl_->limits = limits;
  impl_->events = events;
  impl_->multi = curl_multi_init();
  assert(impl_->multi && "curl_multi_init failed: is libcurl usable in this process?");
}

CurlWebClient::~CurlWebClient() {
  // Whoever still holds a request sees it end instead of waiting forever.
  for (auto& [easy, t] : impl_->running) {
    curl_multi_remove_handle(impl_->multi, easy);
    curl_easy_cleanup(easy);
    t->request->complete(0, {}, "cancelled");
  }
  for (auto& [request, error] : impl_->refused) request->complete(0, {}, error);
  curl_multi_cleanup(impl_->multi);
}

std::shared_ptr<WebRequest> CurlWebClient::get(const std::string& url) {
  auto request = std::make_shared<WebRequest>(url);
  if (impl_->events) impl_->events->record("web request started", {{"url", url}});

  if (offline_) {
    impl_->finish(*request, 0, {}, "offline");
    return request;
  }
  if (!has_web_scheme(url)) {
    impl_->refused.emplace_back(request, "only http and https URLs are allowed");
    return request;
  }

  CURL* easy = curl_easy_init();
  if (!easy) {
    impl_->refused.emplace_back(request, "could not create a transfer");
    return request;
  }
  auto t = std::make_unique<Transfer>();
  t->request = request;
  t->max_body = impl_->limits.max_body_bytes;

  const WebLimits& lim = impl_->limits;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  // libcurl allows every protocol it was built with and follows redirects to any of them.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, lim.max_redirects);  // curl's default is unlimited
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, lim.connect_timeout_ms);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, lim.total_timeout_ms);
  // Signals would interrupt the game's own thread; the threaded resolver needs none.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &write_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->error);

  if (CURLMcode mc = curl_multi_add_handle(impl_->multi, easy); mc != CURLM_OK) {
    curl_easy_cleanup(easy);
    impl_->refused.emplace_back(request, curl_multi_strerror(mc));
    return request;
  }
  impl_->running.emplace(easy, std::move(t));
  return request;
}

void CurlWebClient::poll() {
  auto refused = std::move(impl_->refused);
  impl_->refused.clear();
  for (auto& [request, error] : refused) impl_->finish(*request, 0, {}, std::move(error));

  if (impl_->running.empty()) return;
  int still_running = 0;
  curl_multi_perform(impl_->multi, &still_running);
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(impl_->multi, &queued)) {
    if (msg->msg == CURLMSG_DONE) impl_->collect(msg->easy_handle, msg->data.result);
  }
}

size_t CurlWebClient::in_flight() const {
  return impl_->running.size() + impl_->refused.size();
}

size_t CurlWebClient::transfers_running() const {
  return impl_->running.size();
}

void CurlWebClient::wait_all(long max_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
  for (;;) {
    poll();
    if (in_flight() == 0) return;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return;
    curl_multi_poll(impl_->multi, nullptr, 0, static_cast<int>(std::min<long long>(left, 100)), nullptr);
  }
}

std::string url_escape(std::string_view text) {
  return escape(text, "+");
}

std::string url_escape_component(std::string_view text) {
  return escape(text, "%20");
}

SequenceAwaiter wait_request(std::shared_ptr<WebRequest> request) {
  SequenceAwaiter a;
  a.wait.kind = SequenceWait::Kind::Request;
  a.wait.condition = [request = std::move(request)] { return !request || request->is_done(); };
  Engine* e = Engine::current_or_null();
  a.wait.after_frame = e ? e->frame_count() : 0;
  return a;
}

}  // namespace platform

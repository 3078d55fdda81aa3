// Web requests on the browser's fetch; see fetch_web_client.h.
//
// The browser calls back between frames, on the page's only thread: a finished transfer is parked
// and handed to its request on the next poll, so the game sees results at the same point of the
// frame as on the desktop.
#include "app/web/fetch_web_client.h"

#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

// clang-format off
// A GET that returns only once the answer is in: the status (0 when no answer came) and a body of
// at most `max_bytes` bytes, read as bytes through a one-byte-a-character text.
EM_JS(int, torvane_js_fetch_blocking, (const char* url, double max_bytes, int* status, uint8_t** body, int* length), {
  try {
    const xhr = new XMLHttpRequest();
    xhr.open("GET", UTF8ToString(url), false);
    xhr.overrideMimeType("text/plain; charset=x-user-defined");
    xhr.send(null);
    HEAP32[status >> 2] = xhr.status;
    const text = xhr.responseText || "";
    if (text.length > max_bytes) { HEAP32[length >> 2] = -1; return 1; }
    const p = _malloc(Math.max(1, text.length));
    for (let i = 0; i < text.length; ++i) HEAPU8[p + i] = text.charCodeAt(i) & 0xff;
    HEAPU32[body >> 2] = p;
    HEAP32[length >> 2] = text.length;
    return 1;
  } catch (e) {
    return 0;  // refused, unreachable or blocked: the browser says no more
  }
});
// clang-format on

namespace web {

namespace {

bool g_blocking = false;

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
  std::vector<std::unique_ptr<Transfer>> running;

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
    : WebClientBase(events), impl_(std::make_unique<Impl>()) {
  impl_->limits = limits;
}

FetchWebClient::~FetchWebClient() {
  for (auto& t : impl_->running)
    if (t->fetch) emscripten_fetch_close(t->fetch);  // cancels; no callback follows
}

void FetchWebClient::start(const std::shared_ptr<platform::WebRequest>& request) {
  const std::string& url = request->url();
  auto t = std::make_unique<Impl::Transfer>();
  t->owner = impl_.get();
  t->request = request;
  if (g_blocking) {
    int status = 0, length = 0;
    uint8_t* body = nullptr;
    if (!torvane_js_fetch_blocking(url.c_str(), static_cast<double>(impl_->limits.max_body_bytes), &status, &body,
                                   &length)) {
      t->error = "the request failed";
    } else if (length < 0) {
      t->too_large = true;
      t->error = "body larger than " + std::to_string(impl_->limits.max_body_bytes) + " bytes";
    } else {
      t->body.assign(body, body + length);
      if (status < 200 || status >= 300) t->error = "HTTP " + std::to_string(status);
    }
    std::free(body);
    t->status = status;
    t->done = true;
    impl_->running.push_back(std::move(t));
    return;
  }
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
}

void FetchWebClient::collect() {
  auto& running = impl_->running;
  for (auto it = running.begin(); it != running.end();) {
    Impl::Transfer& t = **it;
    if (!t.done) {
      ++it;
      continue;
    }
    if (t.too_large) t.body.clear();
    finish(*t.request, t.status, std::move(t.body), std::move(t.error));
    it = running.erase(it);
  }
}

void FetchWebClient::set_blocking(bool blocking) {
  g_blocking = blocking;
}

size_t FetchWebClient::transfers_running() const {
  return impl_->running.size();
}

size_t FetchWebClient::transfers_unfinished() const {
  return static_cast<size_t>(
      std::count_if(impl_->running.begin(), impl_->running.end(), [](const auto& t) { return !t->done; }));
}

}  // namespace web

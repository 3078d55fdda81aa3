// HTTP GET on the libcurl multi interface: the desktop's web client. The transfers run on a thread of their own, so no
// frame pays for connecting, sending or receiving; the frame's poll() hands finished requests over to the game, and
// only there do requests complete and events get recorded. libcurl itself is opened with the first request.
#include "platform/desktop/curl_web_client.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "platform/core/engine.h"

namespace platform {

namespace {

struct Transfer {
  std::shared_ptr<WebRequest> request;
  std::string url;
  uint64_t order = 0;  // when it was started: answers that arrive together complete in this order
  std::vector<uint8_t> body;
  size_t max_body = 0;
  bool too_large = false;
  char error[CURL_ERROR_SIZE] = {};
};

// How long the transfer thread looks for new requests every millisecond after the last one ran.
constexpr auto kLinger = std::chrono::milliseconds(500);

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

}  // namespace

// A transfer curl finished, waiting for the game's next poll.
struct Finished {
  std::unique_ptr<Transfer> transfer;
  long status = 0;
  CURLcode code = CURLE_OK;
};

struct CurlWebClient::Impl {
  WebLimits limits;
  std::string library_file;
  // Set on the game thread by the first request, before the transfer thread starts.
  const CurlLibrary* curl = nullptr;
  std::string load_error;  // why the first request could not start curl; every later one fails the same
  uint64_t started = 0;
  // Only the transfer thread touches the multi handle (curl_multi_wakeup aside) and the transfers
  // it holds; the game thread reaches them only through the two queues under `lock`.
  CURLM* multi = nullptr;
  std::thread worker;
  std::mutex lock;
  std::condition_variable finished_cv;  // wait_all sleeps on it
  // Made into curl transfers by the transfer thread: setting one up costs a menu frame's worth.
  std::vector<std::unique_ptr<Transfer>> to_start;
  std::vector<Finished> finished;
  bool stopping = false;
  // Waking the transfer thread costs the game thread tens of microseconds on a virtual machine
  // (about a menu frame), and requests come in bursts (a descriptor, then its icon, then a report):
  // while transfers run and for a while after, the thread looks for new ones every millisecond
  // and a request started then wakes nobody.
  bool lingering = false;
  std::chrono::steady_clock::time_point last_activity;
  // Game thread only: requests handed to the transfer thread and not yet completed by poll().
  size_t outstanding = 0;

  // Game thread: loads curl and starts the transfer thread, once; false with the reason when
  // curl cannot be had.
  bool ensure_running(std::string& error) {
    if (curl) return true;
    if (!load_error.empty()) {
      error = load_error;
      return false;
    }
    const CurlLibrary* lib = load_curl_library(library_file, load_error);
    if (lib && !(multi = lib->multi_init())) load_error = library_file + ": curl_multi_init failed";
    if (!lib || !multi) {
      error = load_error;
      return false;
    }
    curl = lib;  // before the thread starts, which reads it
    worker = std::thread([this] { run(); });
    return true;
  }

  // Game thread: what curl reported, as the request's result: status, body and error.
  void result(Finished& f, std::string& error) const {
    Transfer& t = *f.transfer;
    if (t.too_large) {
      error = "body larger than " + std::to_string(limits.max_body_bytes) + " bytes";
    } else if (f.code != CURLE_OK) {
      error = t.error[0] ? t.error : curl->easy_strerror(f.code);
    } else if (f.status < 200 || f.status >= 300) {
      error = "HTTP " + std::to_string(f.status);
    }
    // A transport failure keeps no half-received body; an HTTP error keeps the server's answer.
    if (f.code != CURLE_OK || t.too_large) t.body.clear();
  }

  // Transfer thread: the curl transfer for `t`, nullptr when curl cannot make one.
  CURL* make_easy(Transfer& t) const {
    CURL* easy = curl->easy_init();
    if (!easy) return nullptr;
    curl->easy_setopt(easy, CURLOPT_URL, t.url.c_str());
    curl->easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    // libcurl allows every protocol it was built with and follows redirects to any of them.
    curl->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl->easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl->easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl->easy_setopt(easy, CURLOPT_MAXREDIRS, limits.max_redirects);  // curl's default is unlimited
    curl->easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits.connect_timeout_ms);
    curl->easy_setopt(easy, CURLOPT_TIMEOUT_MS, limits.total_timeout_ms);
    // Signals would interrupt the game's own thread; the threaded resolver needs none.
    curl->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl->easy_setopt(easy, CURLOPT_WRITEFUNCTION, &write_body);
    curl->easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl->easy_setopt(easy, CURLOPT_ERRORBUFFER, t.error);
    return easy;
  }

  // Transfer thread: adds new transfers, advances all, collects the finished ones, sleeps in
  // curl until a socket is ready, a wake-up comes or 100 ms pass.
  void run() {
    std::map<CURL*, std::unique_ptr<Transfer>> running;
    for (;;) {
      std::vector<std::unique_ptr<Transfer>> starting;
      bool linger = false;
      {
        std::lock_guard<std::mutex> g(lock);
        if (stopping) break;
        starting.swap(to_start);
        // Decided under the lock: a request started from now on sees it and wakes the thread.
        const auto now = std::chrono::steady_clock::now();
        if (!starting.empty() || !running.empty()) {
          lingering = true;
          last_activity = now;
        } else if (lingering && now - last_activity > kLinger) {
          lingering = false;
        }
        linger = lingering;
      }
      // Set up outside the lock: the game thread's poll takes it.
      std::vector<Finished> done;
      for (auto& t : starting) {
        CURL* easy = make_easy(*t);
        if (!easy) {
          snprintf(t->error, sizeof t->error, "could not create a transfer");
          done.push_back({std::move(t), 0, CURLE_FAILED_INIT});
          continue;
        }
        if (CURLMcode mc = curl->multi_add_handle(multi, easy); mc != CURLM_OK) {
          snprintf(t->error, sizeof t->error, "%s", curl->multi_strerror(mc));
          curl->easy_cleanup(easy);
          done.push_back({std::move(t), 0, CURLE_FAILED_INIT});
          continue;
        }
        running.emplace(easy, std::move(t));
      }
      int still_running = 0;
      curl->multi_perform(multi, &still_running);
      int queued = 0;
      while (CURLMsg* msg = curl->multi_info_read(multi, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        const CURLcode code = msg->data.result;
        auto it = running.find(easy);
        assert(it != running.end() && "curl reported a transfer this client never started");
        Finished f{std::move(it->second), 0, code};
        running.erase(it);
        curl->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &f.status);
        curl->multi_remove_handle(multi, easy);
        curl->easy_cleanup(easy);
        done.push_back(std::move(f));
      }
      if (!done.empty()) {
        std::lock_guard<std::mutex> g(lock);
        for (auto& f : done) finished.push_back(std::move(f));
        finished_cv.notify_all();
      }
      curl->multi_poll(multi, nullptr, 0, linger ? 1 : 100, nullptr);
    }
    // Whoever still holds a request sees it end instead of waiting forever.
    std::lock_guard<std::mutex> g(lock);
    for (auto& [easy, t] : running) {
      curl->multi_remove_handle(multi, easy);
      curl->easy_cleanup(easy);
      snprintf(t->error, sizeof t->error, "cancelled");
      finished.push_back({std::move(t), 0, CURLE_ABORTED_BY_CALLBACK});
    }
    for (auto& t : to_start) {
      snprintf(t->error, sizeof t->error, "cancelled");
      finished.push_back({std::move(t), 0, CURLE_ABORTED_BY_CALLBACK});
    }
    to_start.clear();
  }
};

CurlWebClient::CurlWebClient(WebLimits limits, EventLog* events, std::string library_file)
    : WebClientBase(events), impl_(std::make_unique<Impl>()) {
  impl_->limits = limits;
  impl_->library_file = std::move(library_file);
}

CurlWebClient::~CurlWebClient() {
  if (!impl_->curl) return;  // no request ever started curl
  {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->stopping = true;
  }
  impl_->curl->multi_wakeup(impl_->multi);
  impl_->worker.join();
  // Finished or cancelled: completed without events, as the client goes.
  for (auto& f : impl_->finished) {
    std::string error;
    impl_->result(f, error);
    f.transfer->request->complete(f.status, std::move(f.transfer->body), error);
  }
  impl_->curl->multi_cleanup(impl_->multi);
}

void CurlWebClient::start(const std::shared_ptr<WebRequest>& request) {
  if (std::string error; !impl_->ensure_running(error)) {
    refuse(request, std::move(error));
    return;
  }
  auto t = std::make_unique<Transfer>();
  t->request = request;
  t->url = request->url();
  t->order = impl_->started++;
  t->max_body = impl_->limits.max_body_bytes;
  bool wake = true;
  {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->to_start.push_back(std::move(t));
    wake = !impl_->lingering;
  }
  ++impl_->outstanding;
  if (wake) impl_->curl->multi_wakeup(impl_->multi);
}

void CurlWebClient::collect() {
  if (impl_->outstanding == 0) return;
  std::vector<Finished> done;
  {
    std::lock_guard<std::mutex> g(impl_->lock);
    done.swap(impl_->finished);
  }
  impl_->outstanding -= done.size();
  // In the order they were started, not the order the network answered: a headless run that
  // waited for all of them completes them the same way every time.
  std::stable_sort(done.begin(), done.end(),
                   [](const Finished& a, const Finished& b) { return a.transfer->order < b.transfer->order; });
  for (auto& f : done) {
    std::string error;
    impl_->result(f, error);
    finish(*f.transfer->request, f.status, std::move(f.transfer->body), std::move(error));
  }
}

size_t CurlWebClient::transfers_running() const {
  return impl_->outstanding;
}

size_t CurlWebClient::transfers_unfinished() const {
  std::lock_guard<std::mutex> g(impl_->lock);
  return impl_->outstanding - std::min(impl_->outstanding, impl_->finished.size());
}

void CurlWebClient::wait_all(long max_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
  for (;;) {
    poll();
    if (in_flight() == 0) return;
    std::unique_lock<std::mutex> g(impl_->lock);
    if (!impl_->finished_cv.wait_until(g, deadline, [this] { return !impl_->finished.empty(); })) return;
  }
}

}  // namespace platform

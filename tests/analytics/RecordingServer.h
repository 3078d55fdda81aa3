// A local HTTP server on 127.0.0.1 for the analytics and cross-promotion tests: it serves the
// files a test puts in it and records the raw target of every request it receives.
#pragma once
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class RecordingServer {
 public:
  RecordingServer() {
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      if (const int ms = delay_ms_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      std::lock_guard<std::mutex> lock(mutex_);
      targets_.push_back(req.target);
      const auto it = files_.find(req.path);
      if (it == files_.end()) {
        res.status = 404;
        res.set_content("not here", "text/plain");
      } else {
        res.status = it->second.status;
        res.set_content(it->second.body, it->second.type);
      }
      return httplib::Server::HandlerResponse::Handled;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    EXPECT_GT(port_, 0) << "the test server could not bind to 127.0.0.1";
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Until the accept loop runs, stop() would be lost and the destructor would wait forever.
    for (int i = 0; i < 5000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~RecordingServer() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  RecordingServer(const RecordingServer&) = delete;
  RecordingServer& operator=(const RecordingServer&) = delete;

  // "http://127.0.0.1:PORT", without a trailing slash.
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string url(const std::string& path) const { return base() + path; }

  void serve(const std::string& path, std::string body, std::string type = "application/octet-stream",
             int status = 200) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_[path] = {std::move(body), std::move(type), status};
  }
  // Every answer from now on waits this long first (a slow network, a busy server).
  void set_delay_ms(int ms) { delay_ms_ = ms; }
  void remove(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_.erase(path);
  }

  // Every request target (path and query exactly as sent), in arrival order.
  std::vector<std::string> targets() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return targets_;
  }
  // Targets that start with `prefix` ("/collect?" for analytics hits).
  std::vector<std::string> targets_starting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& t : targets())
      if (t.rfind(prefix, 0) == 0) out.push_back(t);
    return out;
  }
  void clear_targets() {
    std::lock_guard<std::mutex> lock(mutex_);
    targets_.clear();
  }

 private:
  struct File {
    std::string body;
    std::string type;
    int status = 200;
  };
  httplib::Server server_;
  std::thread thread_;
  int port_ = -1;
  mutable std::mutex mutex_;
  std::atomic<int> delay_ms_{0};
  std::map<std::string, File> files_;
  std::vector<std::string> targets_;
};

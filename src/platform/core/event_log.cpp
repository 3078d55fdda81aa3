// Event log storage and JSON-lines output.
#include "platform/core/event_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace platform {

bool EventLog::open_file(const std::string& path) {
  // The events carry the device id that the data folder keeps private: only the player may read
  // them. Made 0600 before the stream opens it; an existing file of ours is narrowed the same way
  // (a pipe or a terminal given as the file is left as it is).
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, 0600);
  ::close(fd);
  auto f = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::trunc);
  if (!*f) return false;
  file_ = std::move(f);
  return true;
}

void EventLog::record(const std::string& kind, nlohmann::json fields) {
  Event e;
  if (clock_) std::tie(e.frame, e.time) = clock_();
  e.kind = kind;
  e.fields = std::move(fields);
  if (file_) {
    nlohmann::json line = {{"frame", e.frame}, {"time", e.time}, {"kind", e.kind}, {"fields", e.fields}};
    *file_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    file_->flush();
  }
  for (EventListener* l : listeners_) l->on_event(e);
  if (keep_) events_.push_back(std::move(e));
}

void EventLog::add_listener(EventListener* listener) {
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
}

void EventLog::remove_listener(EventListener* listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

std::vector<Event> EventLog::of_kind(const std::string& kind) const {
  std::vector<Event> out;
  for (const auto& e : events_)
    if (e.kind == kind) out.push_back(e);
  return out;
}

size_t EventLog::count(const std::string& kind) const {
  size_t n = 0;
  for (const auto& e : events_)
    if (e.kind == kind) ++n;
  return n;
}

}  // namespace platform

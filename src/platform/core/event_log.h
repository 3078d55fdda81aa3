// The runner's event log: one JSON object per event (frame, game time, kind, fields).
// Every platform service records what the game asked of it, so scenarios and tests can check it.
#pragma once
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace platform {

struct Event {
  uint64_t frame = 0;
  double time = 0.0;  // game time, seconds
  std::string kind;
  nlohmann::json fields;
};

// Told of every event as it is recorded (the shell's sound follows the audio events this way).
// Hazard: called from inside whatever recorded the event, often a behaviour's hook: a listener
// must not record events itself, nor change the scene.
class EventListener {
 public:
  virtual ~EventListener() = default;
  virtual void on_event(const Event& event) = 0;
};

class EventLog {
 public:
  using Clock = std::function<std::pair<uint64_t, double>()>;  // (frame, game time)

  void set_clock(Clock clock) { clock_ = std::move(clock); }
  // Writes every event as a JSON line to this file from now on; false when it cannot be opened.
  bool open_file(const std::string& path);
  void record(const std::string& kind, nlohmann::json fields = nlohmann::json::object());

  const std::vector<Event>& events() const { return events_; }
  std::vector<Event> of_kind(const std::string& kind) const;
  size_t count(const std::string& kind) const;
  void clear() { events_.clear(); }
  // Keeping every event in memory is for tests; the runner on a long autoplay turns it off.
  void set_keep_in_memory(bool keep) { keep_ = keep; }
  // Listeners are not owned; remove one before it dies.
  void add_listener(EventListener* listener);
  void remove_listener(EventListener* listener);
  // False when a recorded event would go nowhere: hot paths may skip building its fields.
  bool is_recording() const { return keep_ || file_ || !listeners_.empty(); }

 private:
  Clock clock_;
  std::vector<Event> events_;
  std::unique_ptr<std::ofstream> file_;
  bool keep_ = true;
  std::vector<EventListener*> listeners_;
};

}  // namespace platform

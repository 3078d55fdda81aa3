// The persistent key/value store of integers and strings that carries progress between scenes and runs.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class EventLog;
class Log;

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual int get_int(const std::string& key) const = 0;             // 0 when missing or not an int
  virtual std::string get_string(const std::string& key) const = 0;  // "" when missing
  virtual void set_int(const std::string& key, int value) = 0;
  virtual void set_string(const std::string& key, const std::string& value) = 0;
  virtual bool has_key(const std::string& key) const = 0;
  // Removes the key (nothing when it is missing); committed like a write.
  virtual void erase(const std::string& key) = 0;
  // Makes every write so far durable on disk (writes are already committed one by one).
  virtual void flush() = 0;
  // Takes in what other processes wrote since the last poll; the engine calls it once a frame.
  // Between two polls a store may answer reads of keys it has seen from memory.
  virtual void poll() {}
  // Every key with its value as text, sorted by key; for state dumps and tests.
  virtual std::vector<std::pair<std::string, std::string>> entries() const = 0;

  // Moves to a value no store in the process has had whenever an answer may have changed (a
  // write, an erase, another process's writes taken in, a failed read): what was worked out from
  // the answers holds while it stays the same, so readers every frame can keep theirs. Read it
  // before asking, so a change during the asking is seen next time.
  virtual uint64_t generation() const { return generation_; }
  static uint64_t new_generation();

 protected:
  void changed() { generation_ = new_generation(); }

 private:
  uint64_t generation_ = new_generation();
};

// Kept in memory only: for unit tests and for a runner started without a data folder.
class MemorySettingsStore : public SettingsStore {
 public:
  int get_int(const std::string& key) const override;
  std::string get_string(const std::string& key) const override;
  void set_int(const std::string& key, int value) override;
  void set_string(const std::string& key, const std::string& value) override;
  bool has_key(const std::string& key) const override;
  void erase(const std::string& key) override;
  void flush() override {}
  std::vector<std::pair<std::string, std::string>> entries() const override;

 private:
  struct Value {
    bool is_int = true;
    int i = 0;
    std::string s;
  };
  std::vector<std::pair<std::string, Value>> values_;
  const Value* find(const std::string& key) const;
};

// SQLite in WAL mode. Each write is its own committed transaction, so a killed process loses
// nothing already written. A file proven damaged (not a database, a failed integrity check, another
// program's tables) is renamed aside (never deleted), the error is logged with the path, and a
// fresh store is started in its place. A healthy file that cannot be written (read-only, disk full,
// I/O error, locked) is read into memory instead: the run plays on with the player's progress,
// one error says nothing will be saved, and the file is left exactly as it was.
// Reads are served from memory once a key has been read or written; poll() drops that memory when
// SQLite's data_version says another connection committed. A write of the value the file already
// holds is not repeated.
class SqliteSettingsStore : public SettingsStore {
 public:
  // Returns nullptr only when neither a store nor a copy of the file can be opened (the error is logged).
  // A file locked by another process is waited for at most `open_timeout_ms` in all.
  static constexpr int kDefaultOpenTimeoutMs = 2000;
  static std::unique_ptr<SqliteSettingsStore> open(const std::string& path, Log& log,
                                                   int open_timeout_ms = kDefaultOpenTimeoutMs);
  ~SqliteSettingsStore() override;

  int get_int(const std::string& key) const override;
  std::string get_string(const std::string& key) const override;
  void set_int(const std::string& key, int value) override;
  void set_string(const std::string& key, const std::string& value) override;
  bool has_key(const std::string& key) const override;
  void erase(const std::string& key) override;
  void flush() override;
  void poll() override;
  std::vector<std::pair<std::string, std::string>> entries() const override;
  uint64_t generation() const override;

  const std::string& path() const { return path_; }
  // Where a corrupt file was moved to at open, empty when none was.
  const std::string& set_aside_path() const { return set_aside_; }
  // False when the store runs on a copy in memory because the file could not be written at open.
  bool saves_to_file() const;

 private:
  SqliteSettingsStore() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string path_;
  std::string set_aside_;
};

// Records every write and flush into the event log, then forwards to the real store.
class RecordingSettingsStore : public SettingsStore {
 public:
  RecordingSettingsStore(SettingsStore& inner, EventLog& events) : inner_(inner), events_(events) {}
  int get_int(const std::string& key) const override { return inner_.get_int(key); }
  std::string get_string(const std::string& key) const override { return inner_.get_string(key); }
  void set_int(const std::string& key, int value) override;
  void set_string(const std::string& key, const std::string& value) override;
  bool has_key(const std::string& key) const override { return inner_.has_key(key); }
  void erase(const std::string& key) override;
  void flush() override;
  void poll() override { inner_.poll(); }
  std::vector<std::pair<std::string, std::string>> entries() const override { return inner_.entries(); }
  uint64_t generation() const override { return inner_.generation(); }

 private:
  SettingsStore& inner_;
  EventLog& events_;
};

}  // namespace platform

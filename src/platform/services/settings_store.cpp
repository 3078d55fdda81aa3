// The settings store kept in memory, the one kept in an SQLite file, and the recorder that logs writes.
#include "platform/services/settings_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <system_error>
#include <unordered_map>

#include "platform/core/event_log.h"
#include "platform/core/log.h"

namespace platform {

uint64_t SettingsStore::new_generation() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

// [SECTION] MemorySettingsStore

// values_ stays sorted by key so lookups are binary searches and entries() needs no sort.
const MemorySettingsStore::Value* MemorySettingsStore::find(const std::string& key) const {
  auto it = std::lower_bound(values_.begin(), values_.end(), key,
                             [](const auto& entry, const std::string& k) { return entry.first < k; });
  return it != values_.end() && it->first == key ? &it->second : nullptr;
}

int MemorySettingsStore::get_int(const std::string& key) const {
  const Value* v = find(key);
  return v && v->is_int ? v->i : 0;
}

std::string MemorySettingsStore::get_string(const std::string& key) const {
  const Value* v = find(key);
  if (!v) return "";
  return v->is_int ? std::to_string(v->i) : v->s;
}

namespace {

template <typename Values, typename V>
void put_sorted(Values& values, const std::string& key, V value) {
  auto it = std::lower_bound(values.begin(), values.end(), key,
                             [](const auto& entry, const std::string& k) { return entry.first < k; });
  if (it != values.end() && it->first == key)
    it->second = std::move(value);
  else
    values.insert(it, {key, std::move(value)});
}

}  // namespace

void MemorySettingsStore::set_int(const std::string& key, int value) {
  changed();
  put_sorted(values_, key, Value{true, value, {}});
}

void MemorySettingsStore::erase(const std::string& key) {
  changed();
  std::erase_if(values_, [&](const auto& entry) { return entry.first == key; });
}

void MemorySettingsStore::set_string(const std::string& key, const std::string& value) {
  changed();
  put_sorted(values_, key, Value{false, 0, value});
}

bool MemorySettingsStore::has_key(const std::string& key) const {
  return find(key) != nullptr;
}

std::vector<std::pair<std::string, std::string>> MemorySettingsStore::entries() const {
  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(values_.size());
  for (const auto& [key, v] : values_) out.emplace_back(key, v.is_int ? std::to_string(v.i) : v.s);
  return out;
}

// [SECTION] SqliteSettingsStore

namespace {

constexpr int kKindInt = 0;
constexpr int kKindString = 1;

// Long enough to ride out another process's write (they take microseconds), short enough that
// a stuck peer stalls the frame loop only briefly before the write is logged as failed.
constexpr int kBusyTimeoutMs = 2000;

const char* const kCreateTable =
    "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
    "int_value INTEGER, text_value TEXT) WITHOUT ROWID";

// Proof that the file itself is damaged. Everything else (read-only file or folder, full disk, I/O
// error, a lock held elsewhere) says nothing against the file: it is kept as it is.
bool is_damage(int rc) {
  return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
}

std::string in_quotes(const std::string& s) {
  return "\"" + s + "\"";
}

// A path as the path part of an SQLite file: URI, with the characters URIs reserve escaped.
std::string uri_path(const std::string& path) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

namespace {

// Picks `<path>.corrupt-<unix time>`, with a counter when that name is already taken.
std::string aside_name(const std::string& path) {
  std::string base = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
  std::string name = base;
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(name, ec) || std::filesystem::exists(name + "-wal", ec); ++n)
    name = base + "-" + std::to_string(n);
  return name;
}

}  // namespace

struct SqliteSettingsStore::Impl {
  sqlite3* db = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* put = nullptr;
  sqlite3_stmt* all = nullptr;
  sqlite3_stmt* checkpoint = nullptr;
  sqlite3_stmt* version = nullptr;
  Log* log = nullptr;  // owned by the host, outlives the store
  std::string path;
  // Set by open() when the file failed a check that read it: the only reason to set it aside.
  bool damaged = false;
  // The store runs on a copy in memory: the file could be read but not written.
  bool in_memory = false;
  // Every wait for another process's lock while opening (the file, then a copy of it) comes out
  // of one allowance, so a locked store delays the start once, not once per way of opening it.
  std::chrono::steady_clock::time_point open_deadline = std::chrono::steady_clock::now();
  int open_wait_left_ms() const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(open_deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
  }

  // Resets a statement when a use of it ends, however it ends, so the next use starts clean
  // and no borrowed key buffer stays bound.
  struct Use {
    sqlite3_stmt* s;
    explicit Use(sqlite3_stmt* stmt) : s(stmt) {}
    ~Use() {
      sqlite3_reset(s);
      sqlite3_clear_bindings(s);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
  };

  ~Impl() { close(); }

  void close() {
    forget_file();
    unmap_index();
    for (sqlite3_stmt** s : {&get, &put, &all, &checkpoint, &version}) {
      sqlite3_finalize(*s);
      *s = nullptr;
    }
    // The last connection to close checkpoints the WAL into the main file.
    if (db) sqlite3_close(db);
    db = nullptr;
  }

  // Closes a connection whose file failed the checks. Without this, closing checkpoints and then
  // deletes the -wal (and -shm) file, destroying evidence we are about to set aside.
  void abandon() {
    if (db) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    close();
  }

  std::string errmsg() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

  // Opens and checks the file. On failure fills `what` with the step and the reason and returns
  // the SQLite code (SQLITE_ERROR for a check that failed without one); `damaged` tells whether
  // the failure proves the file damaged.
  int open(const std::string& file, std::string& what) {
    path = file;
    damaged = false;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "open", what);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, open_wait_left_ms());
    if (sqlite3_db_readonly(db, "main") == 1) {
      what = "open: the file is read-only";
      return SQLITE_READONLY;
    }

    bool is_empty = false;
    rc = check_contents(is_empty, what);
    if (rc != SQLITE_OK) return rc;

    // A new file holds nothing to lose yet, so its set-up (the switch to WAL, the table, the file's
    // id) need not wait for the disk; the first flush makes it durable with the first progress.
    if (is_empty) {
      rc = sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) return fail(rc, "setting synchronous=OFF", what);
    }
    // Switching a new file to WAL needs an exclusive lock, and SQLite reports BUSY at once, without
    // the busy handler, when another process opening the same new file holds a shared lock.
    std::string mode;
    rc = query_text("PRAGMA journal_mode=WAL", mode);
    while ((rc & 0xff) == SQLITE_BUSY && open_wait_left_ms() > 0) {
      sqlite3_sleep(10);
      rc = query_text("PRAGMA journal_mode=WAL", mode);
    }
    if (rc != SQLITE_OK) return fail(rc, "setting journal_mode=WAL", what);
    if (mode != "wal")
      log->error("settings store " + in_quotes(path) + ": WAL mode unavailable, journal mode is " + in_quotes(mode));
    is_wal = mode == "wal";
    if (!is_empty) {
      rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) return fail(rc, "setting synchronous=NORMAL", what);
    }
    if (is_empty) {
      // IF NOT EXISTS: another process may create it between our check and here.
      rc = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) return fail(rc, "creating the kv table", what);
    }
    rc = prepare(what);
    if (rc != SQLITE_OK) return rc;
    // Open: from here on a write waits for another process's lock as long as any write may.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    remember_file();
    if (is_empty) {
      rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) return fail(rc, "setting synchronous=NORMAL", what);
    }
    load_mirror();
    return SQLITE_OK;
  }

  // Checks that only read, so a file that fails them is set aside exactly as it was found.
  int check_contents(bool& is_empty, std::string& what) {
    std::string verdict;
    int rc = query_text("PRAGMA integrity_check(1)", verdict);
    if (rc != SQLITE_OK) {
      damaged = is_damage(rc);
      return fail(rc, "integrity check", what);
    }
    if (verdict != "ok") {
      damaged = true;
      what = "integrity check: " + verdict;
      return SQLITE_CORRUPT;
    }
    return check_schema(is_empty, what);
  }

  // For a file that cannot be written now: its contents copied into a database in memory, so this
  // run plays on with the player's progress while the file stays exactly as it is. Three ways in,
  // none of which checkpoints on close: a plain read-only connection; exclusive locking, which keeps
  // the WAL index in memory instead of growing the -shm file (a full disk fails that); and last,
  // for a read-only file system where neither -shm nor a lock can be had, the file as immutable
  // (this sees the main file only, so commits still in a -wal wait for a later start).
  int open_copy(const std::string& file, std::string& what) {
    path = file;
    damaged = false;
    int rc = SQLITE_CANTOPEN;
    enum class Way { ReadOnly, Exclusive, Immutable };
    for (Way way : {Way::ReadOnly, Way::Exclusive, Way::Immutable}) {
      sqlite3* src = nullptr;
      if (way == Way::Immutable) {
        rc = sqlite3_open_v2(("file:" + uri_path(file) + "?immutable=1").c_str(), &src,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
      } else {
        rc = sqlite3_open_v2(file.c_str(), &src, way == Way::Exclusive ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY,
                             nullptr);
      }
      if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(src, 1);
        sqlite3_busy_timeout(src, open_wait_left_ms());
        sqlite3_db_config(src, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        if (way == Way::Exclusive) rc = sqlite3_exec(src, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
      }
      if (rc == SQLITE_OK) rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr);
      if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_backup* copy = sqlite3_backup_init(db, "main", src, "main");
        rc = copy ? sqlite3_backup_step(copy, -1) : sqlite3_errcode(db);
        sqlite3_backup_finish(copy);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
      }
      if (rc != SQLITE_OK) what = std::string("reading a copy: ") + sqlite3_errstr(rc);
      sqlite3_close(src);
      if (rc == SQLITE_OK) break;
      sqlite3_close(db);
      db = nullptr;
    }
    if (rc != SQLITE_OK) return rc;
    in_memory = true;
    bool is_empty = false;
    rc = check_contents(is_empty, what);
    if (rc != SQLITE_OK) return rc;
    if (is_empty) {
      rc = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) return fail(rc, "creating the kv table", what);
    }
    return prepare(what);
  }

  int prepare(std::string& what) {
    int rc = SQLITE_OK;
    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&get, "SELECT kind, int_value, text_value FROM kv WHERE key = ?1"},
        {&put,
         "INSERT INTO kv(key, kind, int_value, text_value) VALUES(?1, ?2, ?3, ?4) "
         "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, int_value = excluded.int_value, "
         "text_value = excluded.text_value"},
        {&all, "SELECT key, kind, int_value, text_value FROM kv ORDER BY key"},
        {&checkpoint, "PRAGMA wal_checkpoint(FULL)"},
        {&version, "PRAGMA data_version"},
    };
    for (const auto& [stmt, sql] : statements) {
      rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
      if (rc != SQLITE_OK) return fail(rc, std::string("preparing ") + in_quotes(sql), what);
    }
    is_current();
    return SQLITE_OK;
  }

  int fail(int rc, const std::string& step, std::string& what) const {
    what = step + ": " + errmsg();
    return rc;
  }

  // Runs a statement that yields one text cell (a pragma's answer).
  int query_text(const char* sql, std::string& out) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(s);
      if (rc == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(s, 0);
        out = t ? reinterpret_cast<const char*>(t) : "";
        rc = SQLITE_OK;
      } else if (rc == SQLITE_DONE) {
        rc = SQLITE_OK;
      }
    }
    sqlite3_finalize(s);
    return rc;
  }

  // An empty database is ours to fill; one with other tables, or a kv of another shape, belongs to
  // someone else and is not written into.
  int check_schema(bool& is_empty, std::string& what) {
    std::string tables;
    int rc = query_text("SELECT count(*) FROM sqlite_master WHERE type = 'table'", tables);
    if (rc != SQLITE_OK) return fail(rc, "reading the schema", what);
    std::string columns;
    rc = query_text("SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_table_info('kv') ORDER BY cid)",
                    columns);
    if (rc != SQLITE_OK) return fail(rc, "reading the schema", what);
    is_empty = tables == "0";
    if (is_empty) return SQLITE_OK;
    // Another program's database is no store of ours: it goes aside like a damaged one.
    if (columns.empty()) {
      damaged = true;
      what = "schema: no kv table, the file holds " + tables + " other table(s)";
      return SQLITE_ERROR;
    }
    if (columns != "key,kind,int_value,text_value") {
      damaged = true;
      what = "schema: kv has columns (" + columns + "), expected (key,kind,int_value,text_value)";
      return SQLITE_ERROR;
    }
    return SQLITE_OK;
  }

  void bind_key(sqlite3_stmt* s, const std::string& key) {
    // SQLITE_STATIC is safe: Use unbinds before the key can go away. The length keeps embedded NULs.
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  }

  void log_failure(const std::string& action, const std::string& key) {
    log->error("settings store " + in_quotes(path) + ": " + action + " " + in_quotes(key) + " failed: " + errmsg());
  }

  struct Row {
    bool found = false;
    bool is_int = false;
    // The row is exactly what a write of this value stores (false for outside edits: an int out
    // of range, a second value column filled), so writing the value again changes nothing.
    bool as_written = true;
    int i = 0;
    std::string s;
  };

  static Row read_row(sqlite3_stmt* s, int first_col) {
    Row r;
    r.found = true;
    r.is_int = sqlite3_column_int(s, first_col) == kKindInt;
    if (r.is_int) {
      // A value outside int range can only come from an outside edit; read it as no int at all.
      sqlite3_int64 v = sqlite3_column_int64(s, first_col + 1);
      if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
        r.i = static_cast<int>(v);
      else
        r.as_written = false;
      r.s = std::to_string(r.i);
      r.as_written = r.as_written && sqlite3_column_type(s, first_col + 1) == SQLITE_INTEGER &&
                     sqlite3_column_type(s, first_col + 2) == SQLITE_NULL;
    } else {
      const unsigned char* t = sqlite3_column_text(s, first_col + 2);
      if (t) r.s.assign(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s, first_col + 2)));
      r.as_written = sqlite3_column_int(s, first_col) == kKindString &&
                     sqlite3_column_type(s, first_col + 1) == SQLITE_NULL &&
                     sqlite3_column_type(s, first_col + 2) == SQLITE_TEXT;
    }
    return r;
  }

  // Rows as this connection last read or wrote them, missing keys included (found = false). They
  // hold while no other connection commits; is_current() drops them all when one has.
  std::unordered_map<std::string, Row> cache;
  sqlite3_int64 seen_version = -1;
  // SettingsStore::generation(): moved on wherever an answer may change (the rows forgotten, a
  // write that reached the file or failed, an erase, a failed read, the file found changed).
  uint64_t generation = SettingsStore::new_generation();

  // Asks SQLite whether another connection committed since the last ask (one read of the WAL
  // index, no file access); forgets the cached rows when one did, or when the ask fails.
  bool is_current() {
    // The WAL index's header changes with every commit, whoever makes it: while it reads as it did
    // at the last ask, nothing was committed and SQLite need not be asked (its ask takes file locks).
    std::array<unsigned char, kIndexHeaderBytes> header{};
    const bool have_header = read_index_header(header);
    if (have_header && header_seen && header == seen_header) return true;
    Use use(version);
    const bool ok = sqlite3_step(version) == SQLITE_ROW;
    const sqlite3_int64 v = ok ? sqlite3_column_int64(version, 0) : -1;
    // The header read before the ask: a commit in between makes the next read differ, never hides.
    header_seen = have_header && ok;
    if (header_seen) seen_header = header;
    if (ok && v == seen_version) return true;
    cache.clear();
    generation = SettingsStore::new_generation();
    seen_version = v;
    // Another process's commit is part of what a rebuilt file must hold; a file that no longer is
    // the one opened is not read into the mirror.
    if (ok && all && file_state() == FileState::Same) load_mirror();
    return false;
  }

  // [SECTION] The WAL index header
  // The first 96 bytes of the -shm file are the WAL index header, twice (sqlite.org/walformat.html):
  // its change counter, last frame and salts move with every commit and every reset of the WAL.
  // It is only read here, as a hint; SQLite's data_version stays the answer.
  static constexpr size_t kIndexHeaderBytes = 96;
  bool is_wal = false;
  int index_fd = -1;
  void* index_map = nullptr;
  bool header_seen = false;
  std::array<unsigned char, kIndexHeaderBytes> seen_header{};

  // Maps the header once the -shm file holds it. While this connection is open nobody truncates
  // that file (SQLite resets it only when it opens with no other connection), so the map stays valid.
  bool read_index_header(std::array<unsigned char, kIndexHeaderBytes>& out) {
    if (!is_wal || in_memory) return false;
    if (!index_map) {
      if (index_fd < 0) index_fd = ::open((path + "-shm").c_str(), O_RDONLY | O_CLOEXEC);
      struct stat st {};
      if (index_fd < 0 || ::fstat(index_fd, &st) != 0 || st.st_size < static_cast<off_t>(kIndexHeaderBytes))
        return false;
      void* m = ::mmap(nullptr, kIndexHeaderBytes, PROT_READ, MAP_SHARED, index_fd, 0);
      if (m == MAP_FAILED) return false;
      index_map = m;
    }
    // Another process may be writing it: a torn copy only differs from the last one seen.
    std::memcpy(out.data(), index_map, kIndexHeaderBytes);
    return true;
  }

  void unmap_index() {
    if (index_map) ::munmap(index_map, kIndexHeaderBytes);
    if (index_fd >= 0) ::close(index_fd);
    index_map = nullptr;
    index_fd = -1;
    header_seen = false;
  }

  // [SECTION] The file under the player's feet
  // The file can be deleted, replaced, truncated or overwritten while the game runs. SQLite would
  // go on committing into a deleted file (or mixing its WAL into another one) without a word, so
  // every commit first checks that the file at the path is still the one opened (same inode) and
  // still looks like it (header, page size, this store's own id); one stat and one 100-byte read.
  // When it is not, the store writes everything it holds to a fresh file at the same place.
  enum class FileState { Same, Deleted, Replaced, Damaged };
  static constexpr size_t kHeaderBytes = 100;
  int main_fd = -1;
  dev_t file_dev = 0;
  ino_t file_ino = 0;
  uint32_t page_size = 0;
  uint32_t file_id = 0;  // PRAGMA user_version: a random number given to each file at its first open

  // Every row of the file, kept up to date with each commit and reloaded when another connection
  // commits: what a rebuilt file is filled from, whatever happened to the old one.
  std::map<std::string, Row> mirror;

  static uint32_t be32(const unsigned char* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
  }

  void remember_file() {
    forget_file();
    // The id first: it is committed and checkpointed so that the header on disk carries it.
    std::string id;
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
      if (query_text("PRAGMA user_version", id) == SQLITE_OK && (id.empty() || id == "0")) {
        std::random_device rd;
        uint32_t fresh = 0;
        while (fresh == 0 || fresh > static_cast<uint32_t>(INT_MAX)) fresh = rd();
        id = std::to_string(fresh);
        sqlite3_exec(db, ("PRAGMA user_version = " + id).c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA wal_checkpoint(PASSIVE)", nullptr, nullptr, nullptr);
      } else {
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      }
    }
    file_id = static_cast<uint32_t>(std::strtoul(id.c_str(), nullptr, 10));
    main_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (main_fd < 0 || ::fstat(main_fd, &st) != 0) return forget_file();
    file_dev = st.st_dev, file_ino = st.st_ino;
    std::array<unsigned char, kHeaderBytes> h{};
    if (::pread(main_fd, h.data(), h.size(), 0) != static_cast<ssize_t>(h.size())) return forget_file();
    page_size = uint32_t{h[16]} << 8 | h[17];
    if (page_size == 1) page_size = 65536;
  }

  void forget_file() {
    if (main_fd >= 0) ::close(main_fd);
    main_fd = -1;
    page_size = 0;
  }

  FileState file_state() const {
    if (main_fd < 0 || in_memory) return FileState::Same;  // nothing known to check against
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? FileState::Deleted : FileState::Same;
    if (st.st_dev != file_dev || st.st_ino != file_ino) return FileState::Replaced;
    std::array<unsigned char, kHeaderBytes> h{};
    if (::pread(main_fd, h.data(), h.size(), 0) != static_cast<ssize_t>(h.size())) return FileState::Damaged;
    static const char kMagic[] = "SQLite format 3";
    uint32_t size = uint32_t{h[16]} << 8 | h[17];
    if (size == 1) size = 65536;
    if (std::memcmp(h.data(), kMagic, sizeof kMagic) != 0 || size != page_size ||
        static_cast<uint64_t>(st.st_size) % page_size != 0)
      return FileState::Damaged;
    const uint32_t id = be32(h.data() + 60);
    if (id != 0 && file_id != 0 && id != file_id) return FileState::Replaced;
    return FileState::Same;
  }

  void load_mirror() {
    std::map<std::string, Row> rows;
    Use use(all);
    int rc;
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
      const unsigned char* k = sqlite3_column_text(all, 0);
      std::string key(k ? reinterpret_cast<const char*>(k) : "", static_cast<size_t>(sqlite3_column_bytes(all, 0)));
      rows.emplace(std::move(key), read_row(all, 1));
    }
    // A failed read keeps what was known: a half-read table must not shrink the mirror.
    if (rc == SQLITE_DONE) mirror = std::move(rows);
  }

  // Before a commit: when the file is no longer the one opened, one warning, and everything this
  // run holds goes to a fresh file at the same place (or, failing that, into memory).
  void check_file() {
    const FileState state = file_state();
    if (state == FileState::Same) return;
    generation = SettingsStore::new_generation();
    const char* what = state == FileState::Deleted    ? "was deleted"
                       : state == FileState::Replaced ? "was replaced by another file"
                                                      : "was damaged (truncated or overwritten)";
    const std::string prefix = "settings store " + in_quotes(path) + ": the file " + what + " while the game ran; ";
    abandon();
    forget_file();
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string aside;
    if (state != FileState::Deleted && fs::exists(path, ec)) {
      aside = aside_name(path);
      fs::rename(path, aside, ec);
      if (ec) aside.clear();
    }
    // The -wal and -shm beside it are this connection's own: everything in them is in the mirror,
    // and a stale WAL must not be replayed into the fresh file.
    fs::remove(path + "-wal", ec);
    fs::remove(path + "-shm", ec);
    fs::create_directories(fs::path(path).parent_path(), ec);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    open_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    std::string why;
    std::map<std::string, Row> held = std::move(mirror);  // opening reads the new, empty file into it
    int rc = open(path, why);
    mirror = std::move(held);
    if (rc == SQLITE_OK) rc = write_mirror(why);
    if (rc == SQLITE_OK) {
      log->error(prefix + (aside.empty() ? "" : "set it aside as " + in_quotes(aside) + " and ") + "wrote the " +
                 std::to_string(mirror.size()) + " values this run holds to a fresh file in its place");
      return;
    }
    // No file can be had here now: play on from memory, and say so.
    abandon();
    in_memory = true;
    std::string ignored;
    held = std::move(mirror);
    const bool made = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                      sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr) == SQLITE_OK &&
                      prepare(ignored) == SQLITE_OK;
    mirror = std::move(held);
    if (made) write_mirror(ignored);
    log->error(prefix + "no fresh file could be written (" + why + "); progress will not be saved this run");
  }

  int write_mirror(std::string& what) {
    int rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const auto& [key, r] : mirror) {
      if (rc != SQLITE_OK || !r.found) continue;
      Use use(put);
      bind_key(put, key);
      sqlite3_bind_int(put, 2, r.is_int ? kKindInt : kKindString);
      if (r.is_int)
        sqlite3_bind_int(put, 3, r.i);
      else
        sqlite3_bind_text(put, 4, r.s.data(), static_cast<int>(r.s.size()), SQLITE_STATIC);
      if (sqlite3_step(put) != SQLITE_DONE) rc = SQLITE_ERROR;
    }
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      what = "writing the values: " + errmsg();
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return rc;
  }

  // The row of `key`, from memory when this connection has seen it. A failed read is logged and
  // not remembered, so the next read asks the file again.
  const Row& lookup(const std::string& key) {
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    Use use(get);
    bind_key(get, key);
    int rc = sqlite3_step(get);
    Row r;
    if (rc == SQLITE_ROW) {
      r = read_row(get, 0);
    } else if (rc != SQLITE_DONE) {
      log_failure("reading", key);
      generation = SettingsStore::new_generation();  // not kept: the next read may answer
      static const Row kNone;
      return kNone;
    }
    return cache.emplace(key, std::move(r)).first->second;
  }

  // Rare (a reset of progress), so the statement is prepared for the call.
  void remove(const std::string& key) {
    generation = SettingsStore::new_generation();
    cache.erase(key);
    if (!db) return;
    sqlite3_stmt* del = nullptr;
    if (sqlite3_prepare_v2(db, "DELETE FROM kv WHERE key = ?1", -1, &del, nullptr) != SQLITE_OK) {
      log_failure("removing", key);
      return;
    }
    bind_key(del, key);
    if (sqlite3_step(del) != SQLITE_DONE) log_failure("removing", key);
    sqlite3_finalize(del);
  }

  // Autocommit: the step is the whole transaction, so once it returns the write survives a kill.
  void write(const std::string& key, const int* i, const std::string* s) {
    auto it = cache.find(key);
    if (it != cache.end()) {
      const Row& r = it->second;
      const bool same = r.found && r.as_written && r.is_int == (i != nullptr) && (i ? r.i == *i : r.s == *s);
      // The file already holds this value unless another process wrote the key since we saw it.
      if (same && is_current()) return;
    }
    generation = SettingsStore::new_generation();
    check_file();
    Use use(put);
    bind_key(put, key);
    sqlite3_bind_int(put, 2, i ? kKindInt : kKindString);
    if (i)
      sqlite3_bind_int(put, 3, *i);
    else
      sqlite3_bind_text(put, 4, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
    if (sqlite3_step(put) != SQLITE_DONE) {
      log_failure("writing", key);
      cache.erase(key);
      return;
    }
    Row& r = cache[key];
    r.found = true;
    r.is_int = i != nullptr;
    r.as_written = true;
    r.i = i ? *i : 0;
    r.s = i ? std::to_string(*i) : *s;
    mirror[key] = r;
  }
};

std::unique_ptr<SqliteSettingsStore> SqliteSettingsStore::open(const std::string& path, Log& log, int open_timeout_ms) {
  assert(!path.empty() && "SqliteSettingsStore::open needs a file path; use MemorySettingsStore without a data folder");
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty() && !fs::exists(parent, ec)) {
    fs::create_directories(parent, ec);
    if (ec)
      log.error("settings store " + in_quotes(path) + ": cannot create folder " + in_quotes(parent.string()) + ": " +
                ec.message());
  }

  // The progress is the player's alone: a new file is made 0600 before SQLite opens it, and the
  // -wal and -shm files SQLite makes beside it take the same mode.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);

  std::unique_ptr<SqliteSettingsStore> store(new SqliteSettingsStore());
  store->path_ = path;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(open_timeout_ms, 0));
  store->impl_ = std::make_unique<Impl>();
  store->impl_->log = &log;
  store->impl_->open_deadline = deadline;

  std::string what;
  int rc = store->impl_->open(path, what);
  if (rc == SQLITE_OK) return store;
  const bool damaged = store->impl_->damaged || is_damage(rc);
  store->impl_->abandon();

  const std::string prefix = "settings store " + in_quotes(path) + ": ";
  if (!fs::is_regular_file(path, ec)) {
    // Nothing of ours to read or move aside (a missing file, a folder): a fresh store would fail the same way.
    log.error(prefix + what + "; no store could be created");
    return nullptr;
  }
  if (!damaged) {
    // A healthy file that cannot be written now (read-only, disk full, I/O error, locked): play on
    // with a copy of it in memory and leave the file untouched, so the next start finds everything.
    store->impl_ = std::make_unique<Impl>();
    store->impl_->log = &log;
    store->impl_->open_deadline = deadline;
    std::string copy_what;
    rc = store->impl_->open_copy(path, copy_what);
    if (rc == SQLITE_OK) {
      log.error(prefix + what + "; progress will not be saved this run: playing on with a copy read from the file, " +
                "which is left as it is");
      return store;
    }
    store->impl_->abandon();
    log.error(prefix + what + "; " + copy_what + "; left the file as it is and opened no store");
    return nullptr;
  }

  // The damaged file is evidence and maybe recoverable progress: move it, WAL and all, never delete it.
  std::string aside = aside_name(path);
  fs::rename(path, aside, ec);
  if (ec) {
    log.error(prefix + what + "; could not move it aside to " + in_quotes(aside) + ": " + ec.message());
    return nullptr;
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    if (!fs::exists(path + suffix, ec)) continue;
    fs::rename(path + suffix, aside + suffix, ec);
    // A WAL left behind would be replayed into the fresh file; a stale -shm is only rebuilt.
    if (ec && std::string(suffix) == "-wal") {
      log.error(prefix + what + "; moved it to " + in_quotes(aside) + " but could not move its WAL: " + ec.message());
      return nullptr;
    }
  }
  log.error(prefix + what + "; moved the file aside to " + in_quotes(aside) + " and started a fresh store");

  store->set_aside_ = aside;
  store->impl_ = std::make_unique<Impl>();
  store->impl_->log = &log;
  store->impl_->open_deadline = deadline;
  rc = store->impl_->open(path, what);
  if (rc != SQLITE_OK) {
    store->impl_->abandon();
    log.error(prefix + "fresh store failed too: " + what);
    return nullptr;
  }
  return store;
}

SqliteSettingsStore::~SqliteSettingsStore() = default;

bool SqliteSettingsStore::saves_to_file() const {
  return !impl_->in_memory;
}

int SqliteSettingsStore::get_int(const std::string& key) const {
  const Impl::Row& r = impl_->lookup(key);
  return r.is_int ? r.i : 0;
}

std::string SqliteSettingsStore::get_string(const std::string& key) const {
  return impl_->lookup(key).s;
}

void SqliteSettingsStore::set_int(const std::string& key, int value) {
  impl_->write(key, &value, nullptr);
}

void SqliteSettingsStore::set_string(const std::string& key, const std::string& value) {
  impl_->write(key, nullptr, &value);
}

void SqliteSettingsStore::erase(const std::string& key) {
  impl_->remove(key);
}

bool SqliteSettingsStore::has_key(const std::string& key) const {
  return impl_->lookup(key).found;
}

uint64_t SqliteSettingsStore::generation() const {
  return impl_->generation;
}

void SqliteSettingsStore::poll() {
  impl_->is_current();
}

void SqliteSettingsStore::flush() {
  if (impl_->in_memory) return;  // nothing reaches the file this run; open said so once
  // A checkpoint would copy this connection's WAL into whatever file now has the path.
  impl_->check_file();
  if (impl_->in_memory) return;
  // Commits already survive a crash of the process; copying the WAL into the main file with a
  // sync makes them survive a power loss too.
  Impl::Use use(impl_->checkpoint);
  int rc = sqlite3_step(impl_->checkpoint);
  if (rc != SQLITE_ROW) {
    impl_->log->error("settings store " + in_quotes(path_) + ": flush failed: " + impl_->errmsg());
  } else if (sqlite3_column_int(impl_->checkpoint, 0) != 0) {
    impl_->log->error("settings store " + in_quotes(path_) + ": flush incomplete, another process kept the file busy");
  }
}

std::vector<std::pair<std::string, std::string>> SqliteSettingsStore::entries() const {
  std::vector<std::pair<std::string, std::string>> out;
  sqlite3_stmt* s = impl_->all;
  Impl::Use use(s);
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    const unsigned char* k = sqlite3_column_text(s, 0);
    std::string key(k ? reinterpret_cast<const char*>(k) : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)));
    out.emplace_back(std::move(key), Impl::read_row(s, 1).s);
  }
  if (rc != SQLITE_DONE)
    impl_->log->error("settings store " + in_quotes(path_) + ": listing entries failed: " + impl_->errmsg());
  return out;
}

// [SECTION] RecordingSettingsStore

void RecordingSettingsStore::set_int(const std::string& key, int value) {
  if (events_.is_recording()) events_.record("settings write", {{"key", key}, {"value", value}});
  inner_.set_int(key, value);
}

void RecordingSettingsStore::erase(const std::string& key) {
  inner_.erase(key);
  if (events_.is_recording()) events_.record("settings erase", {{"key", key}});
}

void RecordingSettingsStore::set_string(const std::string& key, const std::string& value) {
  if (events_.is_recording()) events_.record("settings write", {{"key", key}, {"value", value}});
  inner_.set_string(key, value);
}

void RecordingSettingsStore::flush() {
  events_.record("settings flush");
  inner_.flush();
}

}  // namespace platform

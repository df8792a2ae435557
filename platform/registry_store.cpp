#include "platform/registry_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/unique_fd.h"

namespace dv::platform {
namespace {

// As users read it back with sqlite3's .schema; the columns and collations are the interface.
constexpr const char* kCreateTables = R"(
CREATE TABLE IF NOT EXISTS reg_key   (path TEXT PRIMARY KEY COLLATE NOCASE);
CREATE TABLE IF NOT EXISTS reg_value (key  TEXT NOT NULL COLLATE NOCASE,
                        name TEXT NOT NULL COLLATE NOCASE,
                        type INTEGER NOT NULL,          -- 1: a string value
                        data BLOB NOT NULL,             -- the stored bytes: the text and one NUL
                        PRIMARY KEY (key, name));
)";

constexpr const char* kFindKey = "SELECT path FROM reg_key WHERE path = ?1";
constexpr const char* kInsertKey = "INSERT INTO reg_key (path) VALUES (?1) ON CONFLICT DO NOTHING";
constexpr const char* kFindValue = "SELECT data FROM reg_value WHERE key = ?1 AND name = ?2";
constexpr const char* kStoreValue =
    "INSERT INTO reg_value (key, name, type, data) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT (key, name) DO UPDATE SET type = excluded.type, data = excluded.data";

// What the user is told the store's trouble means for the run.
constexpr const char* kNothingKept = "settings and failure histories are neither read nor saved";
constexpr const char* kReadOnly = "settings and failure histories are read, but no change is saved";

// Ends the statement's use (and with it its read transaction) however the caller leaves.
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* statement) : statement_(statement) {}
  ~StatementUse() {
    if (statement_) {
      sqlite3_reset(statement_);
      sqlite3_clear_bindings(statement_);
    }
  }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;

  bool Bind(int column, std::string_view text) {
    return sqlite3_bind_text(statement_, column, text.data(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
  }

 private:
  sqlite3_stmt* statement_;
};

// An empty blob is bound as a zero-length blob, never as NULL, which the table refuses.
bool BindBytes(sqlite3_stmt* statement, int column, std::span<const uint8_t> data) {
  if (data.empty()) return sqlite3_bind_zeroblob(statement, column, 0) == SQLITE_OK;
  return sqlite3_bind_blob(statement, column, data.data(), static_cast<int>(data.size()),
                           SQLITE_TRANSIENT) == SQLITE_OK;
}

bool IsBusy(int result) {
  int primary = result & 0xFF;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// The first column of the first row of `sql` as text (empty when no row comes); SQLite's result
// code, with `message` set when it is not SQLITE_OK.
int FirstValue(sqlite3* db, const char* sql, std::string& value, std::string& message) {
  sqlite3_stmt* statement = nullptr;
  int result = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  if (result == SQLITE_OK) {
    result = sqlite3_step(statement);
    if (result == SQLITE_ROW) {
      auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      value = text ? text : "";
    }
    if (result == SQLITE_ROW || result == SQLITE_DONE) result = SQLITE_OK;
  }
  if (result != SQLITE_OK) message = sqlite3_errmsg(db);
  sqlite3_finalize(statement);
  return result;
}

// Only a regular file, or none yet, is taken for the store: a link could send the writes of a
// program run by root elsewhere, and a pipe would block the start.
std::optional<std::string> RefusedFileKind(const std::string& file) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0)
    return errno == ENOENT ? std::nullopt
                           : std::optional(file + " cannot be reached: " + std::strerror(errno));
  if (S_ISLNK(info.st_mode)) return file + " is a symbolic link, which is not followed";
  if (!S_ISREG(info.st_mode)) return file + " is not a regular file";
  return std::nullopt;
}

std::string DirectoryOf(const std::string& file) {
  std::size_t slash = file.rfind('/');
  return slash == 0 ? "/" : file.substr(0, slash);
}

std::string LocalTimeText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// A file name as an SQLite URI path: everything but unreserved characters and slashes escaped.
std::string UriPath(const std::string& file) {
  std::string uri;
  for (unsigned char c : file) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri;
}

}  // namespace

RegistryStore::RegistryStore(const std::string& stateDir, SaveTrouble* trouble)
    : trouble_(trouble) {
  if (stateDir.empty()) {
    error_ = "no usable state directory";
  } else {
    file_ = stateDir + "/" + REGISTRY_FILE_NAME;
    Open(false);
  }
  lastError_ = error_;
}

RegistryStore::~RegistryStore() {
  Close();
}

void RegistryStore::Close() {
  for (sqlite3_stmt** statement : {&findKey_, &insertKey_, &findValue_, &storeValue_}) {
    sqlite3_finalize(*statement);
    *statement = nullptr;
  }
  sqlite3_close(db_);
  db_ = nullptr;
  writable_ = false;
}

void RegistryStore::Tell(const std::string& line) const {
  if (trouble_) trouble_->Report(line);
}

std::string RegistryStore::Failure(sqlite3* db) const {
  if (!db) return file_ + ": out of memory";
  return Failure(sqlite3_errmsg(db), sqlite3_extended_errcode(db));
}

std::string RegistryStore::Failure(const std::string& message, int code) const {
  std::string text = file_ + ": " + message;
  // SQLite calls a shared index it has no room for a mere I/O error.
  if (code == SQLITE_IOERR_SHMSIZE) text += " (no room for its shared index: is the disk full?)";
  return text;
}

bool RegistryStore::Fail(std::string why) {
  lastError_ = std::move(why);
  return false;
}

void RegistryStore::Open(bool afterSettingAside) {
  if (std::optional<std::string> refused = RefusedFileKind(file_)) {
    error_ = *refused;
    Tell(error_ + ": " + kNothingKept);
    return;
  }
  // A link must not redirect the store of a program that may run as root. The state directory
  // itself has been resolved already, so only a link in place of the file is refused here.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW;
  if (sqlite3_open_v2(file_.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    error_ = Failure(db_);
    Close();
    Tell(error_ + ": " + kNothingKept);
    return;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, static_cast<int>(BUSY_WAIT.count()));
  // A commit waits for no disk. In WAL mode the store stays sound whatever a power cut takes back
  // (at most the last commits), and the failure records it registers are not written more
  // durably either. Folding the log into the file, which does wait for the disk, is left to
  // SQLite's automatic checkpoint when the log has grown, instead of every close: so a start
  // that sets the store up costs as little as one that finds it.
  sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  struct stat opened {};
  ::stat(file_.c_str(), &opened);
  const uint64_t device = opened.st_dev;
  const uint64_t inode = opened.st_ino;

  Inspection seen = Inspect();
  std::string why;
  switch (seen.finding) {
    case Finding::Usable:
      writable_ = sqlite3_db_readonly(db_, "main") == 0;
      if (!writable_) {
        error_ = file_ + " is read-only";
        Tell(error_ + ": " + kReadOnly);
      }
      return;
    case Finding::NoTables:
      if (CreateTables(why)) {
        writable_ = true;
        if (PrepareStatements(why) == SQLITE_OK) return;
      }
      // Readable, but empty: every value reads as its default.
      writable_ = false;
      error_ = why;
      Tell(file_ + " cannot be set up: " + why + ": " + kNothingKept);
      return;
    case Finding::Damaged: {
      Close();
      std::string aside;
      if (!afterSettingAside && SetAside(device, inode, aside, why)) {
        if (!aside.empty())
          Tell(file_ + " " + seen.why + ": set aside as " + aside +
               " and a fresh store started; the settings are back at their defaults and the "
               "drives' earlier histories are no longer found");
        Open(true);
        return;
      }
      error_ = file_ + " " + seen.why + (why.empty() ? "" : " and cannot be set aside: " + why);
      Tell(error_ + ": " + kNothingKept);
      return;
    }
    case Finding::Unreadable:
      Close();
      error_ = seen.why;
      if (!seen.busy && OpenSnapshot(why)) {
        Tell(error_ + ": read from a copy; " + kReadOnly);
        return;
      }
      Tell(error_ + ": " + kNothingKept);
      return;
  }
}

RegistryStore::Inspection RegistryStore::Inspect() {
  Inspection seen;
  auto judge = [&](int result, const std::string& message) {
    const int primary = result & 0xFF;
    if (primary == SQLITE_NOTADB) {
      seen.finding = Finding::Damaged;
      seen.why = "is not a database (" + message + ")";
    } else if (primary == SQLITE_CORRUPT) {
      seen.finding = Finding::Damaged;
      seen.why = "is damaged (" + message + ")";
    } else {
      seen.finding = Finding::Unreadable;
      seen.busy = IsBusy(result);
      seen.why = Failure(message, result);
    }
    return seen;
  };

  // A read, which needs no write lock, tells whether the tables are there.
  std::string count;
  std::string message;
  int result = FirstValue(db_,
                          "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND "
                          "name IN ('reg_key', 'reg_value')",
                          count, message);
  if (result != SQLITE_OK) return judge(result, message);
  if (count != "2") {
    seen.finding = Finding::NoTables;
    return seen;
  }

  result = PrepareStatements(message);
  if ((result & 0xFF) == SQLITE_ERROR) {
    // The names are there but not the columns or keys the requests need.
    seen.finding = Finding::Damaged;
    seen.why = "has tables of another shape (" + message + ")";
    return seen;
  }
  if (result != SQLITE_OK) return judge(result, message);

  std::string verdict;
  result = FirstValue(db_, "PRAGMA integrity_check", verdict, message);
  if (result != SQLITE_OK) return judge(result, message);
  if (verdict != "ok") {
    seen.finding = Finding::Damaged;
    seen.why = "failed its integrity check (" + verdict + ")";
  }
  return seen;
}

int RegistryStore::PrepareStatements(std::string& why) {
  const std::pair<sqlite3_stmt**, const char*> statements[] = {{&findKey_, kFindKey},
                                                               {&insertKey_, kInsertKey},
                                                               {&findValue_, kFindValue},
                                                               {&storeValue_, kStoreValue}};
  for (const auto& [cache, sql] : statements) {
    if (*cache) continue;
    int result = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, cache, nullptr);
    if (result != SQLITE_OK) {
      why = sqlite3_errmsg(db_);
      sqlite3_finalize(*cache);
      *cache = nullptr;
      return result;
    }
  }
  return SQLITE_OK;
}

bool RegistryStore::CreateTables(std::string& why) {
  // Setting up an empty file waits for no disk at all: a store that a power cut leaves half
  // made is no database or fails its check at the next start, and is then made afresh, which
  // loses nothing. A file that holds anything is changed with the usual care.
  std::string pages;
  std::string unused;
  if (FirstValue(db_, "PRAGMA page_count", pages, unused) == SQLITE_OK && pages == "0")
    sqlite3_exec(db_, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
  // WAL lets a second running copy read while the first writes; the switch is stored in the file.
  bool made = Execute("PRAGMA journal_mode=WAL", why) &&
              Execute(("BEGIN IMMEDIATE;" + std::string(kCreateTables) + "COMMIT;").c_str(), why);
  sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  return made;
}

bool RegistryStore::SetAside(uint64_t device, uint64_t inode, std::string& asideName,
                             std::string& why) {
  UniqueFd dir(::open(DirectoryOf(file_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The directory lock (also taken when a history file is made) keeps two copies that both found
  // the store damaged from setting aside the fresh one the first has just made.
  if (!dir || ::flock(dir.get(), LOCK_EX) != 0) {
    why = std::string("the state directory cannot be locked: ") + std::strerror(errno);
    return false;
  }
  struct stat now {};
  if (::lstat(file_.c_str(), &now) != 0 || now.st_dev != device || now.st_ino != inode) {
    asideName.clear();
    return true;  // another copy has set it aside already
  }
  const std::string base = std::string(DAMAGED_REGISTRY_PREFIX) + LocalTimeText();
  const std::string name = std::string(REGISTRY_FILE_NAME);
  for (int attempt = 1; attempt < 100; ++attempt) {
    asideName = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    if (::renameat2(dir.get(), name.c_str(), dir.get(), asideName.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno == EEXIST) continue;
      why = asideName + ": " + std::strerror(errno);
      return false;
    }
    // Its journal files belong to it: a write-ahead log left behind would be replayed into the
    // fresh store. Under the new name sqlite3 finds them with it.
    for (const char* suffix : {"-wal", "-shm"})
      ::renameat(dir.get(), (name + suffix).c_str(), dir.get(), (asideName + suffix).c_str());
    asideName = DirectoryOf(file_) + "/" + asideName;
    return true;
  }
  why = "no free name";
  return false;
}

bool RegistryStore::OpenSnapshot(std::string& why) {
  // Two ways to read a store that SQLite cannot share in place: holding it alone, which keeps
  // its index in memory (no -shm file is needed, so a full disk does not matter), and, where even
  // the lock is refused (a directory this user may not write), reading it as unchanging.
  const std::string uris[] = {"file:" + UriPath(file_), "file:" + UriPath(file_) + "?immutable=1"};
  for (std::size_t attempt = 0; attempt < 2; ++attempt) {
    sqlite3* source = nullptr;
    const int flags = (attempt == 0 ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) |
                      SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW;
    int result = sqlite3_open_v2(uris[attempt].c_str(), &source, flags, nullptr);
    if (result == SQLITE_OK && attempt == 0)
      result = sqlite3_exec(source, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    sqlite3* copy = nullptr;
    if (result == SQLITE_OK) result = sqlite3_open(":memory:", &copy);
    if (result == SQLITE_OK) {
      sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
      result = backup ? sqlite3_backup_step(backup, -1) : sqlite3_errcode(copy);
      sqlite3_backup_finish(backup);
      if (result == SQLITE_DONE) result = SQLITE_OK;
    }
    if (result != SQLITE_OK) why = Failure(source);
    sqlite3_close(source);
    if (result == SQLITE_OK) {
      db_ = copy;
      sqlite3_extended_result_codes(db_, 1);
      std::string unused;
      // A copy torn by a writer it did not see is of no use; it is never taken for damage.
      if (Inspect().finding == Finding::Usable &&
          sqlite3_exec(db_, "PRAGMA query_only=1", nullptr, nullptr, nullptr) == SQLITE_OK) {
        writable_ = false;
        return true;
      }
      Close();
      copy = nullptr;
    }
    sqlite3_close(copy);
  }
  return false;
}

bool RegistryStore::Execute(const char* sql, std::string& why) {
  // The busy handler does not cover every lock taken while a fresh file is set up by two
  // processes at once, so a busy answer is retried here for the same bounded time.
  auto deadline = std::chrono::steady_clock::now() + BUSY_WAIT;
  for (;;) {
    int result = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (result == SQLITE_OK) return true;
    // The first error is the one to tell; what ending the transaction says would replace it.
    why = sqlite3_errmsg(db_);
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (!IsBusy(result) || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::optional<std::string> RegistryStore::StoredKeyPath(std::string_view path) {
  std::string why;
  if (!db_ || PrepareStatements(why) != SQLITE_OK) return std::nullopt;
  StatementUse use(findKey_);
  if (!use.Bind(1, path) || sqlite3_step(findKey_) != SQLITE_ROW) return std::nullopt;
  auto* text = reinterpret_cast<const char*>(sqlite3_column_text(findKey_, 0));
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(findKey_, 0)));
}

std::optional<std::string> RegistryStore::CreateKey(std::string_view parentPath,
                                                    std::string_view name) {
  return CreateKeyPath(parentPath, std::span<const std::string_view>(&name, 1));
}

std::optional<std::string> RegistryStore::CreateKeyPath(std::string_view parentPath,
                                                        std::span<const std::string_view> names) {
  if (!db_) {
    Fail(error_);
    return std::nullopt;
  }
  std::string wanted(parentPath);
  for (std::string_view name : names) {
    if (name.empty()) continue;
    if (!wanted.empty()) wanted += '\\';
    wanted += name;
  }
  if (wanted.size() == parentPath.size()) return wanted;
  // Looking first keeps the reads of existing keys, by far the common case, free of write locks.
  if (std::optional<std::string> stored = StoredKeyPath(wanted)) return stored;
  if (!writable_) {
    Fail(error_);
    return std::nullopt;
  }
  std::string why;
  if (PrepareStatements(why) != SQLITE_OK || !Execute("BEGIN IMMEDIATE", why)) {
    Fail(file_ + ": " + why);
    return std::nullopt;
  }
  // Every missing component is made in this one transaction, each below the stored spelling of
  // the one before it.
  std::string path(parentPath);
  for (std::string_view name : names) {
    if (name.empty()) continue;
    std::string next = path.empty() ? std::string(name) : path + "\\" + std::string(name);
    if (std::optional<std::string> stored = StoredKeyPath(next)) {
      path = std::move(*stored);
      continue;
    }
    StatementUse use(insertKey_);
    if (!use.Bind(1, next) || sqlite3_step(insertKey_) != SQLITE_DONE) {
      Fail(Failure(db_));
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return std::nullopt;
    }
    path = std::move(next);
  }
  if (!Execute("COMMIT", why)) {
    Fail(file_ + ": " + why);
    return std::nullopt;
  }
  return path;
}

std::optional<std::vector<uint8_t>> RegistryStore::QueryValue(std::string_view keyPath,
                                                              std::string_view name) {
  std::string why;
  if (!db_ || PrepareStatements(why) != SQLITE_OK) return std::nullopt;
  StatementUse use(findValue_);
  if (!use.Bind(1, keyPath) || !use.Bind(2, name)) return std::nullopt;
  int result = sqlite3_step(findValue_);
  if (result != SQLITE_ROW) {
    if (result != SQLITE_DONE) Fail(Failure(db_));
    return std::nullopt;
  }
  // Also right for data that someone stored as text with sqlite3: its bytes are the value.
  auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(findValue_, 0));
  auto size = static_cast<std::size_t>(sqlite3_column_bytes(findValue_, 0));
  return bytes ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>{};
}

bool RegistryStore::SetValue(std::string_view keyPath, std::string_view name, uint32_t type,
                             std::span<const uint8_t> data) {
  if (!db_ || !writable_) return Fail(error_);
  std::string why;
  if (PrepareStatements(why) != SQLITE_OK) return Fail(file_ + ": " + why);
  StatementUse use(storeValue_);
  if (!use.Bind(1, keyPath) || !use.Bind(2, name) ||
      sqlite3_bind_int64(storeValue_, 3, type) != SQLITE_OK || !BindBytes(storeValue_, 4, data) ||
      sqlite3_step(storeValue_) != SQLITE_DONE)
    return Fail(Failure(db_));
  return true;
}

}  // namespace dv::platform

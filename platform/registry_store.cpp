#include "platform/registry_store.h"

#include <sqlite3.h>

#include <thread>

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

}  // namespace

RegistryStore::RegistryStore(const std::string& stateDir) {
  std::string file = stateDir + "/" + REGISTRY_FILE_NAME;
  if (!Open(file)) {
    error_ = file + ": " + (db_ ? sqlite3_errmsg(db_) : "cannot open the registry store");
    sqlite3_close(db_);
    db_ = nullptr;
  }
}

RegistryStore::~RegistryStore() {
  for (sqlite3_stmt* statement : {findKey_, insertKey_, findValue_, storeValue_})
    sqlite3_finalize(statement);
  sqlite3_close(db_);
}

bool RegistryStore::Open(const std::string& file) {
  // A planted link must not redirect the store of a program that may run as root.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW;
  if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) return false;
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, static_cast<int>(BUSY_WAIT.count()));
  // WAL lets a second running copy read while the first writes; the switch is stored in the file.
  if (!Execute("PRAGMA journal_mode=WAL")) return false;
  return Execute(("BEGIN IMMEDIATE;" + std::string(kCreateTables) + "COMMIT;").c_str());
}

bool RegistryStore::Execute(const char* sql) {
  // The busy handler does not cover every lock taken while a fresh file is set up by two
  // processes at once, so a busy answer is retried here for the same bounded time.
  auto deadline = std::chrono::steady_clock::now() + BUSY_WAIT;
  for (;;) {
    int result = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (result == SQLITE_OK) return true;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    int primary = result & 0xFF;
    if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) ||
        std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

sqlite3_stmt* RegistryStore::Prepare(sqlite3_stmt*& cache, const char* sql) {
  if (!db_) return nullptr;
  if (!cache &&
      sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &cache, nullptr) != SQLITE_OK) {
    sqlite3_finalize(cache);
    cache = nullptr;
  }
  return cache;
}

std::optional<std::string> RegistryStore::StoredKeyPath(const std::string& path) {
  sqlite3_stmt* statement = Prepare(findKey_, "SELECT path FROM reg_key WHERE path = ?1");
  if (!statement) return std::nullopt;
  StatementUse use(statement);
  if (!use.Bind(1, path) || sqlite3_step(statement) != SQLITE_ROW) return std::nullopt;
  auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
}

std::optional<std::string> RegistryStore::CreateKey(std::string_view parentPath,
                                                    std::string_view name) {
  if (!db_) return std::nullopt;
  if (name.empty()) return std::string(parentPath);
  std::string path =
      parentPath.empty() ? std::string(name) : std::string(parentPath) + "\\" + std::string(name);
  // Looking first keeps the reads of existing keys, by far the common case, free of write locks.
  if (auto stored = StoredKeyPath(path)) return stored;
  sqlite3_stmt* statement =
      Prepare(insertKey_, "INSERT INTO reg_key (path) VALUES (?1) ON CONFLICT DO NOTHING");
  if (!statement) return std::nullopt;
  {
    StatementUse use(statement);
    if (!use.Bind(1, path) || sqlite3_step(statement) != SQLITE_DONE) return std::nullopt;
  }
  return StoredKeyPath(path);
}

std::optional<std::vector<uint8_t>> RegistryStore::QueryValue(std::string_view keyPath,
                                                              std::string_view name) {
  sqlite3_stmt* statement =
      Prepare(findValue_, "SELECT data FROM reg_value WHERE key = ?1 AND name = ?2");
  if (!statement) return std::nullopt;
  StatementUse use(statement);
  if (!use.Bind(1, keyPath) || !use.Bind(2, name) || sqlite3_step(statement) != SQLITE_ROW)
    return std::nullopt;
  // Also right for data that someone stored as text with sqlite3: its bytes are the value.
  auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement, 0));
  auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, 0));
  return bytes ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>{};
}

bool RegistryStore::SetValue(std::string_view keyPath, std::string_view name, uint32_t type,
                             std::span<const uint8_t> data) {
  sqlite3_stmt* statement =
      Prepare(storeValue_,
              "INSERT INTO reg_value (key, name, type, data) VALUES (?1, ?2, ?3, ?4) "
              "ON CONFLICT (key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
  if (!statement) return false;
  StatementUse use(statement);
  return use.Bind(1, keyPath) && use.Bind(2, name) &&
         sqlite3_bind_int64(statement, 3, type) == SQLITE_OK && BindBytes(statement, 4, data) &&
         sqlite3_step(statement) == SQLITE_DONE;
}

}  // namespace dv::platform

// The registry of the system, kept in an SQLite database (registry.db in the state directory):
// keys named by their backslash-joined path, each holding named values of typed bytes. Several
// processes may use one file at once; every change is its own transaction.
//
// The tables are an interface that users inspect with sqlite3:
//   reg_key   (path TEXT PRIMARY KEY COLLATE NOCASE)
//   reg_value (key, name COLLATE NOCASE, type INTEGER, data BLOB, PRIMARY KEY (key, name))
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace dv::platform {

inline constexpr uint32_t REG_SZ = 1;  // a string value: the text and one NUL
inline constexpr const char* REGISTRY_FILE_NAME = "registry.db";

class RegistryStore {
 public:
  // How long a change waits for another process's transaction before it gives up.
  static constexpr std::chrono::milliseconds BUSY_WAIT{5000};

  // Opens registry.db in `stateDir` (which must exist), creating the file and its tables when
  // they are missing. A store that could not be opened answers every request with failure.
  explicit RegistryStore(const std::string& stateDir);
  ~RegistryStore();
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  bool IsOpen() const { return db_ != nullptr; }
  // Why the store could not be opened (names the file); empty when it is open.
  const std::string& Error() const { return error_; }

  // Opens or creates the key `name` directly below the key `parentPath` (empty: the root) and
  // returns the key's path as stored, whose spelling is that of its first creation. An empty
  // name is the parent itself. Nothing on failure.
  std::optional<std::string> CreateKey(std::string_view parentPath, std::string_view name);

  // The bytes stored for value `name` of key `keyPath`; nothing when there is no such value.
  std::optional<std::vector<uint8_t>> QueryValue(std::string_view keyPath, std::string_view name);

  // Stores the value, replacing an earlier one of that name. False when it could not be stored.
  bool SetValue(std::string_view keyPath, std::string_view name, uint32_t type,
                std::span<const uint8_t> data);

 private:
  bool Open(const std::string& file);
  bool Execute(const char* sql);
  sqlite3_stmt* Prepare(sqlite3_stmt*& cache, const char* sql);
  std::optional<std::string> StoredKeyPath(const std::string& path);

  sqlite3* db_ = nullptr;
  std::string error_;
  sqlite3_stmt* findKey_ = nullptr;
  sqlite3_stmt* insertKey_ = nullptr;
  sqlite3_stmt* findValue_ = nullptr;
  sqlite3_stmt* storeValue_ = nullptr;
};

}  // namespace dv::platform

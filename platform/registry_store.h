// The registry of the system, kept in an SQLite database (registry.db in the state directory):
// keys named by their backslash-joined path, each holding named values of typed bytes. Several
// processes may use one file at once; every change is its own transaction.
//
// The tables are an interface that users inspect with sqlite3:
//   reg_key   (path TEXT PRIMARY KEY COLLATE NOCASE)
//   reg_value (key, name COLLATE NOCASE, type INTEGER, data BLOB, PRIMARY KEY (key, name))
//
// The store never keeps the program from running: one that cannot be written is still read, one
// that cannot be read answers every request with failure, and whatever is wrong is told to the
// run's SaveTrouble.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/save_trouble.h"

struct sqlite3;
struct sqlite3_stmt;

namespace dv::platform {

inline constexpr uint32_t REG_SZ = 1;  // a string value: the text and one NUL
inline constexpr const char* REGISTRY_FILE_NAME = "registry.db";
// A damaged store is set aside under this name followed by the local time (20261212-090500).
inline constexpr const char* DAMAGED_REGISTRY_PREFIX = "registry.db.damaged-";

class RegistryStore {
 public:
  // How long a change waits for another process's transaction before it gives up.
  static constexpr std::chrono::milliseconds BUSY_WAIT{5000};

  // Opens registry.db in `stateDir` (which must exist; empty when there is no usable state
  // directory). The file and its tables are created when missing; when they are there, opening
  // writes nothing, so that a full disk or another process's long transaction cannot keep the
  // store from being read. A store that fails its integrity check, is no database or has tables
  // of another shape is set aside as registry.db.damaged-<time> (with its journal files) and a
  // fresh one made in its place. A store that can be read but not written (a read-only file, a
  // full disk) is read, from a copy in memory where SQLite cannot share it in place. Anything
  // wrong goes to `trouble` (none: it is only kept in Error()).
  explicit RegistryStore(const std::string& stateDir, SaveTrouble* trouble = nullptr);
  ~RegistryStore();
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  // Whether values can be read, and whether changes are stored.
  bool IsOpen() const { return db_ != nullptr; }
  bool IsWritable() const { return db_ != nullptr && writable_; }
  // Why the store cannot be read, or cannot be written; names the file. Empty when it can both.
  const std::string& Error() const { return error_; }
  // Why the latest request that failed failed; names the file.
  const std::string& LastError() const { return lastError_; }
  // Where the store's trouble is told; null when nowhere.
  SaveTrouble* trouble() const { return trouble_; }

  // Opens or creates the key `name` directly below the key `parentPath` (empty: the root) and
  // returns the key's path as stored, whose spelling is that of its first creation. An empty
  // name is the parent itself. Nothing on failure.
  std::optional<std::string> CreateKey(std::string_view parentPath, std::string_view name);

  // Opens or creates the key reached from `parentPath` through `names` in turn (an empty name
  // stays at the key reached so far), creating whatever is missing in one transaction, and
  // returns its path as stored. Nothing on failure, and then nothing is created.
  std::optional<std::string> CreateKeyPath(std::string_view parentPath,
                                           std::span<const std::string_view> names);

  // The bytes stored for value `name` of key `keyPath`; nothing when there is no such value.
  std::optional<std::vector<uint8_t>> QueryValue(std::string_view keyPath, std::string_view name);

  // Stores the value, replacing an earlier one of that name. False when it could not be stored
  // (LastError() says why).
  bool SetValue(std::string_view keyPath, std::string_view name, uint32_t type,
                std::span<const uint8_t> data);

 private:
  // What a first look at an opened file found.
  enum class Finding { Usable, NoTables, Damaged, Unreadable };
  struct Inspection {
    Finding finding = Finding::Usable;
    std::string why;  // for Damaged and Unreadable
    bool busy = false;
  };

  void Open(bool afterSettingAside);
  Inspection Inspect();
  bool CreateTables(std::string& why);
  // Prepares the requests' statements once; SQLite's result code, `why` on failure.
  int PrepareStatements(std::string& why);
  // Renames the file that was opened as (device, inode) and its journal files aside.
  bool SetAside(uint64_t device, uint64_t inode, std::string& asideName, std::string& why);
  bool OpenSnapshot(std::string& why);
  void Close();
  void Tell(const std::string& line) const;
  // The file and SQLite's message for the last failure of `db`, or for `code`.
  std::string Failure(sqlite3* db) const;
  std::string Failure(const std::string& message, int code) const;
  bool Fail(std::string why);
  bool Execute(const char* sql, std::string& why);
  std::optional<std::string> StoredKeyPath(std::string_view path);

  std::string file_;
  sqlite3* db_ = nullptr;
  bool writable_ = false;
  std::string error_;
  std::string lastError_;
  SaveTrouble* trouble_ = nullptr;
  sqlite3_stmt* findKey_ = nullptr;
  sqlite3_stmt* insertKey_ = nullptr;
  sqlite3_stmt* findValue_ = nullptr;
  sqlite3_stmt* storeValue_ = nullptr;
};

}  // namespace dv::platform

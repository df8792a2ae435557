// Helpers for tests of the registry store and what is built on it: a look into the store
// through SQL as a user would take it with sqlite3.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry_store.h"
#include "settings/settings_store.h"

namespace dv::test {

// Rows of an SQL query on the registry store of `stateDir`, columns joined by '|'. An error
// comes back as the one row "error: …".
inline std::vector<std::string> QueryRegistry(const std::string& stateDir, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  std::string file = stateDir + "/" + platform::REGISTRY_FILE_NAME;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    rows.push_back(std::string("error: ") + sqlite3_errmsg(db));
  } else {
    auto collect = [](void* out, int columns, char** values, char**) {
      std::string row;
      for (int i = 0; i < columns; ++i)
        row += (i ? "|" : "") + std::string(values[i] ? values[i] : "NULL");
      static_cast<std::vector<std::string>*>(out)->push_back(row);
      return 0;
    };
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), collect, &rows, &message) != SQLITE_OK)
      rows.push_back(std::string("error: ") + (message ? message : "?"));
    sqlite3_free(message);
  }
  sqlite3_close(db);
  return rows;
}

// The names in `dir`, sorted.
inline std::vector<std::string> DirectoryNames(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ignored))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace dv::test

// Helpers for tests of the registry store, the settings and the failure history: a state
// directory with its stores, drives described by their identify texts, and a look into the
// store through SQL as a user would take it with sqlite3.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/drive_table.h"
#include "engine/identify.h"
#include "history/history_store.h"
#include "platform/registry_store.h"
#include "settings/settings_store.h"
#include "support/sim_fixture.h"

namespace dv::test {

// Writes `text` into an identify text field as the fix-ups leave it: from the field's first
// byte, zero bytes after it. Blank padding, where wanted, is part of `text`.
inline void PutText(DriveRecord& record, IdentifyField field, const std::string& text) {
  for (std::size_t i = 0; i < field.length; ++i)
    record.identify[field.offset + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
}

// A present ATA drive (unless told otherwise) with these texts.
inline void SetDrive(DriveRecord& record, const std::string& model, const std::string& firmware,
                     const std::string& serial, int present = 1, int isAta = 1) {
  record.present = present;
  record.isAta = isAta;
  PutText(record, MODEL_NUMBER, model);
  PutText(record, FIRMWARE_REVISION, firmware);
  PutText(record, SERIAL_NUMBER, serial);
}

// What the stores of a run tell about what they could not read or save, line by line.
struct ToldTrouble {
  ToldTrouble() {
    trouble.Listen([this](const std::string& line) { lines.push_back(line); });
  }
  ToldTrouble(const ToldTrouble&) = delete;
  ToldTrouble& operator=(const ToldTrouble&) = delete;

  // The lines that contain `part`.
  std::vector<std::string> With(const std::string& part) const {
    std::vector<std::string> found;
    for (const std::string& line : lines)
      if (line.find(part) != std::string::npos) found.push_back(line);
    return found;
  }
  // All lines, one per line, for failure messages.
  std::string All() const {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
  }

  platform::SaveTrouble trouble;
  std::vector<std::string> lines;
};

// The settings on a fresh state directory of their own.
struct SettingsRig {
  TempDir dir;
  ToldTrouble told;
  platform::RegistryStore registry{dir.path(), &told.trouble};
  SettingsStore settings{registry};
};

// One run of the program's stores on a state directory: the registry, the settings and the
// history of a drive table on a simulated bay (by default an empty one whose records the test
// fills), with what they tell.
struct StoreRig {
  explicit StoreRig(const std::string& stateDir, const std::string& bayJson = "{}")
      : registry(stateDir, &told.trouble),
        settings(registry),
        rig(bayJson),
        history(rig.table, settings, stateDir) {}
  DriveRecord& drive(int index) { return rig.table.drives[index]; }

  ToldTrouble told;
  platform::RegistryStore registry;
  SettingsStore settings;
  SimRig rig;
  HistoryStore history;
};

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

// A failure record as the status check writes it: the time stamp, its NUL, then `pad` up to the
// record size.
inline std::string FailureRecord(const std::string& stamp, char pad = '\0') {
  std::string record(HISTORY_RECORD_SIZE, pad);
  std::memcpy(record.data(), stamp.c_str(), std::min(stamp.size() + 1, record.size()));
  return record;
}

// A file's bytes; empty when it cannot be read.
inline std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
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

// The names in `dir` that are history files.
inline std::vector<std::string> HistoryFiles(const std::string& dir) {
  std::vector<std::string> names = DirectoryNames(dir);
  std::erase_if(names, [](const std::string& name) { return !IsHistoryFileName(name); });
  return names;
}

}  // namespace dv::test

// The failure history of each physical drive: records appended when a failure is found and read
// back by number or as the latest. A drive's file is found through a registry key built from its
// model, firmware and serial number, so the history follows the drive to any position and
// across runs. Every operation re-reads the registry and opens, locks and closes the file, so
// that a second running copy of the program can share the histories. A record that cannot be
// written, and a history that cannot be read, is told to the registry's SaveTrouble.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <set>
#include <string>

#include "engine/drive_table.h"
#include "history/history_file.h"
#include "platform/unique_fd.h"
#include "settings/settings_store.h"

namespace dv {

// The value of a drive's history key that names its history file.
inline constexpr std::string_view HISTORY_FILE_VALUE = "FileName";

class HistoryStore {
 public:
  // How long an operation waits for a history file that another running copy is using before it
  // gives up (and tells so).
  static constexpr std::chrono::milliseconds LOCK_WAIT{3000};

  // `stateDir` holds the history files; a relative one is taken from the current directory, and
  // an empty one means there is no usable state directory: nothing is then read or written.
  HistoryStore(const CDriveTable& table, const SettingsStore& settings,
               const std::string& stateDir);

  // Appends a record of `size` bytes to the drive's history, giving the drive a history file
  // first when it has none. When the file is busy beyond the wait, cannot be written, or no file
  // can be made, the record is not written, and that is told, with the reason.
  void AppendFailureRecord(int index, std::size_t size, const char* bytes);

  // Reads record `n` (from 0) of the drive's history into `buffer`; the number of bytes read,
  // 0 past the last record or when the drive has no readable history. Never creates a file, and
  // never waits on a file that is no regular file (a pipe): such a history is unreadable, which
  // is told once per run.
  std::size_t ReadFailureRecord(int index, std::size_t size, std::size_t n, char* buffer);

  // Reads the drive's latest record into `buffer`; 0 when there is none.
  std::size_t ReadLastFailureRecord(int index, std::size_t size, char* buffer);

  // Gives every present ATA drive a registered history file (possibly empty); creates the
  // history key of every position, present or not.
  void EnsureHistoryFiles();

  // The drive's key: DrivesKey, then its model number, firmware revision and serial number,
  // with "NONE" for a blank text of a present ATA drive.
  std::string HistoryKeyPath(int index) const;

  // Creates a new empty history file and registers it as the key's "FileName", unless the key
  // already names a history file that exists. When the registration fails the file is removed
  // again, so that no unreferenced file is left. Why no file could be made (all 26 names taken,
  // the registry not writable), or empty when there is one.
  std::string CreateHistoryFile(const std::string& keyPath);

  void SetLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }

 private:
  struct OpenedFile {
    platform::UniqueFd fd;
    bool missing = false;  // no usable file registered, or the registered file is gone
    std::string problem;   // why a registered file that is there cannot be used
  };

  platform::UniqueFd OpenStateDir() const;
  void Tell(const std::string& line) const;
  // Tells a history that cannot be read, once per run for each reason.
  void TellUnreadable(int index, const std::string& problem);
  std::string DriveName(int index) const;
  // The name of the key's registered history file when "FileName" names one directly inside
  // the state directory (`dir`); anything else counts as no file registered.
  std::optional<std::string> RegisteredFileName(const std::string& keyPath, int dir) const;
  OpenedFile OpenHistoryFile(const std::string& keyPath, int flags) const;
  std::size_t ReadHistoryRecord(int index, std::size_t size, std::optional<uint64_t> n,
                                char* buffer);

  const CDriveTable& table_;
  const SettingsStore& settings_;
  std::string stateDir_;
  std::chrono::milliseconds lockWait_ = LOCK_WAIT;
  std::set<std::string> toldUnreadable_;
};

}  // namespace dv

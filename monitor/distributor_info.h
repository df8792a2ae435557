// The distributor file: an optional text file beside the executable through which a reseller
// puts its name, telephone and web address into the low disk space warning, picks the page the
// drive information window opens on, proposes a drive threshold, and (by its first two bytes)
// chooses the About page's logo and courtesy line.
//
//   line 1: logo letter and courtesy flag (two characters; the rest of the line is unused)
//   line 2: name            line 3: telephone        line 4: web address
//   line 5: first page of the drive information window (0 to 5)
//   line 6: drive threshold in percent
//
// Lines end with CR LF or LF alone. Only the first 64 KiB are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "monitor/monitor_state.h"
#include "settings/settings_store.h"

namespace dv {

inline constexpr std::size_t DISTRIBUTOR_FILE_LIMIT = 64 * 1024;
inline constexpr int32_t DEFAULT_WARN_PERCENT = 80;
// The pages of the drive information window, in tab order: Drive Parameters, Status, History,
// Configure, Capacity Info, About.
inline constexpr int32_t SHEET_PAGE_COUNT = 6;
inline constexpr int32_t CAPACITY_INFO_PAGE = 4;

// The distributor file of the program at `executablePath`: the same path with its extension, if
// any, replaced by ".cfg" (/opt/diskvigil/bin/diskvigil gives /opt/diskvigil/bin/diskvigil.cfg).
// Empty when the path names no file.
std::string DistributorFilePath(std::string_view executablePath);

// Start-up: takes the file's first two bytes as the About page's logo letter and courtesy flag.
// Both stay as they were unless the file can be read and holds at least two bytes.
bool ReadDistributorBytes(const std::string& path, MonitorState& state);

class CDistributorInfo {
 public:
  // Reads the distributor file at `path` (empty: there is none). Only when the file could be
  // read is the stored "CapWarnDrivePercent" consulted: a stored text other than exactly "0"
  // that starts with a number replaces the file's threshold.
  CDistributorInfo(const std::string& path, const SettingsStore& store);

  // The threshold accepted in the low disk space warning: kept here and stored at once.
  void SaveDrivePercent(int32_t percent);
  void SavePartitionPercent(int32_t percent) const;

  std::string name;
  std::string phone;
  std::string webAddress;
  // The page the window opens on while no failure is known; 0 without a file, and for a number
  // that names no page.
  int32_t startPage = 0;
  int32_t discountPercent = 0;  // no line sets it: the warning offers 0 %
  int32_t warnPercent = DEFAULT_WARN_PERCENT;
  int32_t length = -1;  // bytes read from the file; -1 when it could not be read

 private:
  void Parse(std::string_view text);

  const SettingsStore& store_;
};

}  // namespace dv

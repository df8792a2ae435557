// The capacity warnings: after each check of a drive, the used share of each of its volumes and
// of the drive as a whole is compared with the thresholds, and the low disk space warning lets
// the user move the threshold on the spot or go to the Capacity Info page.
#pragma once

#include <cstdint>

#include "engine/drive_table.h"
#include "monitor/distributor_info.h"
#include "monitor/low_space_warning.h"
#include "monitor/monitor_state.h"
#include "settings/settings.h"

namespace dv {

enum class Threshold { Drive, Partition };

// What a capacity warning asks of the drive information window; the frame implements it.
class CapacitySheetActions {
 public:
  virtual ~CapacitySheetActions() = default;
  // Opens the window (modally) on page `page`; only asked while it is closed.
  virtual void OpenInfoSheet(int32_t page) = 0;
  // The window is open: the Configure page shows `percent` as its threshold of that kind (and
  // refreshes its controls once it has been shown).
  virtual void ShowConfigureThreshold(Threshold which, int32_t percent) = 0;
};

class CapacityCheck {
 public:
  // `settings` is the monitor's live record; its thresholds are read at each comparison and
  // changed (and stored) when the user accepts a new one.
  CapacityCheck(CDriveTable& table, Settings& settings, CDistributorInfo& distributor,
                MonitorState& state, LowSpaceDialog& dialog, CapacitySheetActions& sheet);

  // Measures drive `index` and warns about it. On a drive with more than one volume each volume
  // above the partition threshold is warned about by its root; only when none of those warnings
  // was shown is the whole drive, named by its model number, compared with the drive threshold.
  // A share equal to a threshold is no reason to warn. While a warning is showing, a nested
  // check shows none.
  void CheckCapacity(int index);

 private:
  // Shows one warning unless one is showing; false when it was skipped.
  bool Warn(Threshold which, const std::string& driveName, int32_t usedPercent);
  void Accept(Threshold which, int32_t percent);

  CDriveTable& table_;
  Settings& settings_;
  CDistributorInfo& distributor_;
  MonitorState& state_;
  LowSpaceDialog& dialog_;
  CapacitySheetActions& sheet_;
};

}  // namespace dv

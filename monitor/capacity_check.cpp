#include "monitor/capacity_check.h"

#include "engine/identify.h"
#include "monitor/guard_flag.h"

namespace dv {

CapacityCheck::CapacityCheck(CDriveTable& table, Settings& settings, CDistributorInfo& distributor,
                             MonitorState& state, LowSpaceDialog& dialog,
                             CapacitySheetActions& sheet)
    : table_(table),
      settings_(settings),
      distributor_(distributor),
      state_(state),
      dialog_(dialog),
      sheet_(sheet) {}

void CapacityCheck::CheckCapacity(int index) {
  const int32_t drivePercent = table_.DriveUsedPercent(index);
  const DriveRecord& record = table_.drives[index];
  bool volumeWarned = false;
  // A drive with one volume is the same warning twice over: the whole-drive test covers it.
  if (record.volumeCount > 1) {
    for (int j = 0; j < record.volumeCount && j < MAX_VOLUMES; ++j) {
      const VolumeEntry& volume = record.volumes[j];
      if (settings_.CapWarnPartition == 0 ||
          volume.percentUsed <= settings_.CapWarnPartitionPercent)
        continue;
      if (Warn(Threshold::Partition, volume.root, volume.percentUsed)) volumeWarned = true;
    }
  }
  if (volumeWarned || settings_.CapWarnDrive == 0 || drivePercent <= settings_.CapWarnDrivePercent)
    return;
  Warn(Threshold::Drive, DriveModel(record), drivePercent);
}

bool CapacityCheck::Warn(Threshold which, const std::string& driveName, int32_t usedPercent) {
  if (state_.lowSpaceDialogOpen == 1) return false;
  LowSpaceRequest request;
  request.message = LowSpaceMessage(driveName, usedPercent, distributor_.name,
                                    distributor_.discountPercent, distributor_.phone);
  // The link belongs to the offer: a web address without a distributor to name has no place.
  if (!distributor_.name.empty()) request.webAddress = distributor_.webAddress;
  request.warnAtPercent =
      which == Threshold::Drive ? settings_.CapWarnDrivePercent : settings_.CapWarnPartitionPercent;

  // Still held while a sheet opened from the warning runs: no second warning meanwhile.
  GuardFlag open(state_.lowSpaceDialogOpen);
  const int result = dialog_.Run(request);
  if (result == LOW_SPACE_OK) {
    Accept(which, request.warnAtPercent);
    if (state_.sheetIsOpen == 1) sheet_.ShowConfigureThreshold(which, request.warnAtPercent);
  } else if (result == LOW_SPACE_VIEW_CAPACITY) {
    Accept(which, request.warnAtPercent);
    if (state_.sheetIsOpen == 1) {
      // The window is already running further out: bring its Configure page up to date instead
      // of opening a second one.
      sheet_.ShowConfigureThreshold(Threshold::Partition, settings_.CapWarnPartitionPercent);
      sheet_.ShowConfigureThreshold(Threshold::Drive, settings_.CapWarnDrivePercent);
    } else {
      sheet_.OpenInfoSheet(CAPACITY_INFO_PAGE);
    }
  }
  return true;
}

void CapacityCheck::Accept(Threshold which, int32_t percent) {
  if (which == Threshold::Drive) {
    distributor_.SaveDrivePercent(percent);
    settings_.CapWarnDrivePercent = percent;
  } else {
    distributor_.SavePartitionPercent(percent);
    settings_.CapWarnPartitionPercent = percent;
  }
}

}  // namespace dv

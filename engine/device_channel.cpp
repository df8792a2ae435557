// The drive table's single-request operations: each opens the drive's channel, sends one
// command through the ATA health source, and closes the channel again.
#include "engine/ata_health_source.h"
#include "engine/drive_table.h"

namespace dv {

using platform::ChannelTarget;

// The platform id picks how to open a channel: 1 opens the one driver channel, and 2 opens the
// physical drive at `index`. Any other id returns null without noting a fault. A failed open keeps
// its reason in driveFault and returns a null channel, which the health source turns into failing
// commands.
std::unique_ptr<platform::DeviceChannel> CDriveTable::OpenDriveChannel(int index) {
  platform::OpenedChannel opened;
  switch (osVersion.dwPlatformId) {
    case 1:  // one driver channel serves every position; it picks the drive by its number
      opened = devices_.OpenChannel(ChannelTarget::SmartDriver());
      break;
    case 2:
      opened = devices_.OpenChannel(ChannelTarget::PhysicalDrive(index));
      break;
    default:
      return nullptr;
  }
  if (!opened) NoteFault(index, opened.fault);
  return std::move(opened.channel);
}

void CDriveTable::NoteFault(int index, const std::optional<platform::DeviceFault>& fault) {
  // A missing fault leaves the earlier reason standing, and an index outside 0-3 is dropped.
  if (fault && index >= 0 && index < DRIVE_COUNT) driveFault[index] = fault;
}

void CDriveTable::KeepSectors(const std::optional<Sector>& values,
                              const std::optional<Sector>& thresholds) {
  if (values) attributeSector = *values;
  if (thresholds) thresholdSector = *thresholds;
}

int CDriveTable::SetSmartEnabled(int index, int enable) {
  auto channel = OpenDriveChannel(index);
  AtaHealthSource drive(channel.get(), index);
  bool done = drive.SetEnabled(enable != 0);
  // The source notes a fault only when it had a channel, so the open's reason kept earlier is not
  // overwritten.
  NoteFault(index, drive.lastFault());
  return done ? 1 : 0;
}

int CDriveTable::ReturnSmartStatus(int index) {
  auto channel = OpenDriveChannel(index);
  AtaHealthSource drive(channel.get(), index);
  int status = drive.ReturnStatus();
  NoteFault(index, drive.lastFault());
  return status;
}

int CDriveTable::ReadAttributeValues(int index) {
  auto channel = OpenDriveChannel(index);
  AtaHealthSource drive(channel.get(), index);
  std::optional<Sector> values = drive.ReadValues();
  NoteFault(index, drive.lastFault());
  KeepSectors(values, std::nullopt);
  // Returns 1 when the sector came back and was copied into attributeSector; otherwise returns -1
  // and leaves the copy unchanged.
  return values ? 1 : -1;
}

int CDriveTable::ReadAttributeThresholds(int index) {
  auto channel = OpenDriveChannel(index);
  AtaHealthSource drive(channel.get(), index);
  std::optional<Sector> thresholds = drive.ReadThresholds();
  NoteFault(index, drive.lastFault());
  KeepSectors(std::nullopt, thresholds);
  return thresholds ? 1 : -1;
}

int CDriveTable::GetSmartVersion() {
  auto channel = OpenDriveChannel(0);
  // Only position 0's channel is asked; no channel or a failed request returns 0 and leaves
  // version as it was.
  if (!channel) return 0;
  platform::SmartDriverVersion answer;
  if (channel->DriverVersion(answer)) return 0;
  version = answer;
  return 1;
}

}  // namespace dv

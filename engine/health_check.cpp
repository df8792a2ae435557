// The status check of one drive: the verdict of the source its protocol calls for, and every
// failure recorded.
#include "engine/ata_health_source.h"
#include "engine/drive_table.h"
#include "engine/nvme_health_source.h"
#include "engine/time_stamp.h"

namespace dv {

std::unique_ptr<HealthSource> CDriveTable::HealthSourceFor(int index,
                                                           platform::DeviceChannel* channel) {
  if (drives[index].IsNvme()) return std::make_unique<NvmeHealthSource>(channel, index);
  return std::make_unique<AtaHealthSource>(channel, index);
}

int CDriveTable::TakeReading(int index, const HealthReading& reading) {
  NoteFault(index, reading.fault);
  KeepSectors(reading.values, reading.thresholds);
  if (reading.nvmeHealth) nvmeHealth[index] = reading.nvmeHealth;
  if (reading.status == STATUS_FAILURE) RecordFailure(index);
  return reading.status;
}

int CDriveTable::CheckDriveStatus(int index) {
  // One channel for all of the check's commands: a user served by the privileged helper starts
  // it once per check, not once per command.
  auto channel = OpenDriveChannel(index);
  return TakeReading(index, HealthSourceFor(index, channel.get())->Check());
}

std::optional<int> CDriveTable::CheckDriveStatusIfAwake(int index) {
  auto channel = OpenDriveChannel(index);
  // An NVMe drive's health log is read without waking anything that a check should spare.
  if (!drives[index].IsNvme()) {
    AtaHealthSource source(channel.get(), index);
    if (channel && source.CheckPowerMode() == PowerState::SpunDown) return std::nullopt;
    return TakeReading(index, source.Check());
  }
  return TakeReading(index, HealthSourceFor(index, channel.get())->Check());
}

// Reads both sectors afresh and compares them. A read that fails gives no verdict: the copies
// are shared by all drives, so the comparison would otherwise use another drive's sector.
int CDriveTable::EvaluateAttributes(int index) {
  auto channel = OpenDriveChannel(index);
  AtaHealthSource source(channel.get(), index);
  std::optional<Sector> values = source.ReadValues();
  std::optional<Sector> thresholds = values ? source.ReadThresholds() : std::nullopt;
  NoteFault(index, source.lastFault());
  KeepSectors(values, thresholds);
  if (!values || !thresholds) return STATUS_NO_VERDICT;
  return EvaluateAttributeSectors(*values, *thresholds);
}

void CDriveTable::RecordFailure(int index) {
  driveFailed[index] = 1;
  char stamp[TIME_STAMP_BUFFER_SIZE];
  if (hooks.addIncident) hooks.addIncident(index, MakeTimeStamp(stamp, *clock));
  MakeTimeStamp(stamp, *clock);
  if (hooks.appendFailureRecord) hooks.appendFailureRecord(index, HISTORY_RECORD_SIZE, stamp);
}

}  // namespace dv

// The status check of one drive: its source's verdict, and every failure recorded.
#include "engine/ata_health_source.h"
#include "engine/drive_table.h"
#include "engine/time_stamp.h"

namespace dv {

int CDriveTable::CheckDriveStatus(int index) {
  // One channel for all of the check's commands: a user served by the privileged helper starts
  // it once per check, not once per command.
  auto channel = OpenDriveChannel(index);
  AtaHealthSource source(channel.get(), index);
  HealthReading reading = source.Check();
  NoteFault(index, reading.fault);
  KeepSectors(reading.values, reading.thresholds);
  if (reading.status == STATUS_FAILURE) RecordFailure(index);
  return reading.status;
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

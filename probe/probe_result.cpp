/*
 * Gathers what the start-up left in the drive table and the history store into a ProbeResult of
 * plain values. The session overload only forwards the session's parts. ReadAttributeSectors is a
 * separate, later step: it sends new attribute requests and fills only the attribute fields.
 */
#include "probe/probe_result.h"

#include <ctime>

#include "engine/identify.h"
#include "monitor/engine_session.h"

namespace dv {

bool ProbeResult::AnyFailed() const {
  for (const ProbeDrive& drive : drives)
    if (drive.failed) return true;
  return false;
}

ProbeResult CollectProbeResult(EngineSession& session) {
  return CollectProbeResult(session.table(), session.history(), session.startupMessage(),
                            session.DeviceTrouble());
}

ProbeResult CollectProbeResult(CDriveTable& table, HistoryStore& history,
                               std::optional<std::string> message, std::string deviceTrouble) {
  ProbeResult result;
  result.platform = static_cast<int>(table.osVersion.dwPlatformId);
  result.nothingToMonitor = table.nothingToMonitor;
  result.message = std::move(message);
  result.deviceTrouble = std::move(deviceTrouble);
  for (int index = 0; index < DRIVE_COUNT; ++index) {
    ProbeDrive& drive = result.drives[index];
    // Measured first: the volumes' figures are what this measurement finds.
    drive.usedPercent = table.DriveUsedPercent(index);
    const DriveRecord& record = table.drives[index];
    drive.index = index;
    drive.present = record.present;
    drive.isAta = record.isAta;
    // This stays empty for an absent position, so no protocol is claimed for it.
    if (record.present) drive.protocol = record.protocol;
    drive.smartCapable = record.smartCapable;
    drive.failed = table.driveFailed[index];
    drive.startupStatus = table.startupStatus[index];
    drive.model = DriveModel(record);
    drive.serial = DriveSerial(record);
    drive.firmware = DriveFirmware(record);
    drive.identify = record.identify;
    drive.devicePath = table.devices().DevicePath(index);
    drive.geometry = ComputeDriveGeometry(record);
    drive.capacityBytes = DriveCapacityBytes(record);
    drive.pio = record.Word(51);
    // Word 52 is read as signed: 0xFFFF becomes -1, and anything below 0x8000 keeps its value.
    drive.dma = static_cast<int16_t>(record.Word(52));
    // The start-up check's log: nothing has read another since.
    if (record.IsNvme()) drive.nvme = table.nvmeHealth[index];
    drive.historyKey = history.HistoryKeyPath(index);
    for (const VolumeEntry& volume : record.volumes) {
      // The volume list ends at the first entry without a letter; no entry after it is read.
      if (!volume.letter()) break;
      drive.volumes.push_back({volume.root, volume.totalBytes, volume.freeBytes, volume.usedBytes,
                               volume.percentUsed, volume.percentFree});
    }
    // The buffer is one byte longer than a record, so the terminating zero fits even after a full
    // record.
    char line[HISTORY_RECORD_SIZE + 1];
    for (std::size_t n = 0;; ++n) {
      // Records are read by number from 0 until one comes back empty, which ends the list.
      std::size_t got = history.ReadFailureRecord(index, HISTORY_RECORD_SIZE, n, line);
      if (got == 0) break;
      line[got] = '\0';
      drive.incidents.emplace_back(line);
    }
  }
  result.finishedAt = static_cast<int64_t>(std::time(nullptr));
  return result;
}

}  // namespace dv

namespace dv {

void ReadAttributeSectors(EngineSession& session, ProbeResult& result) {
  CDriveTable& table = session.table();
  for (int index = 0; index < DRIVE_COUNT; ++index) {
    const DriveRecord& record = table.drives[index];
    // Only present, S.M.A.R.T.-capable ATA disks are asked; NVMe and ATAPI positions keep empty
    // attribute fields.
    if (!record.present || !record.smartCapable || !record.isAta || record.IsNvme()) continue;
    ProbeDrive& drive = result.drives[index];
    // A return of 1 is taken as success. The sector is copied out of the table's single
    // attributeSector, which the next drive's read reuses. A failed read leaves the field empty.
    if (table.ReadAttributeValues(index) == 1) drive.attributeValues = table.attributeSector;
    if (table.ReadAttributeThresholds(index) == 1)
      drive.attributeThresholds = table.thresholdSector;
  }
}

}  // namespace dv

// What one run of the probe found, collected once into plain values: the drives with their
// identity, verdicts, space and history, the message shown, and why drives could not be reached.
// Every output format reads this and nothing else, so a new format is a formatter beside the
// others and never touches the engine.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/drive_geometry.h"
#include "engine/drive_table.h"

namespace dv {

class EngineSession;

struct ProbeVolume {
  std::string root;
  uint64_t totalBytes = 0;
  uint64_t freeBytes = 0;
  uint64_t usedBytes = 0;
  int32_t percentUsed = 0;
  int32_t percentFree = 0;
};

struct ProbeDrive {
  int index = 0;
  std::string devicePath;  // what stands at the position ("/dev/sda"), empty where nothing does
  int32_t present = 0;
  int32_t isAta = 0;  // 1 for a disk (ATA or NVMe), 0 for an ATAPI device
  // How the drive is asked; none where no drive is present.
  std::optional<platform::Protocol> protocol;
  int32_t smartCapable = 0;
  int32_t failed = 0;
  std::optional<int> startupStatus;  // none where no start-up check ran
  // The identify texts up to their first zero byte, at most the field's length, trailing
  // blanks kept.
  std::string model;
  std::string serial;
  std::string firmware;
  Sector identify{};  // after the fix-ups; an ATA drive's only
  DriveGeometry geometry;
  uint64_t capacityBytes = 0;  // the drive's whole size (DriveCapacityBytes)
  uint16_t pio = 0;            // an ATA drive's only, as are dma and the attribute sectors
  int16_t dma = 0;             // word 52 as a signed number: -1 when no mode is supported
  // An NVMe drive's health log as the start-up check read it; none where it could not be read.
  std::optional<NvmeHealthLog> nvme;
  std::string historyKey;
  int32_t usedPercent = 0;
  std::vector<ProbeVolume> volumes;
  std::vector<std::string> incidents;  // the drive's history records, oldest first
  // The attribute-value and -threshold sectors, where they were read after the start-up.
  std::optional<Sector> attributeValues;
  std::optional<Sector> attributeThresholds;
};

struct ProbeResult {
  int platform = 0;
  int64_t finishedAt = 0;  // when the probe had its result, Unix time
  int32_t nothingToMonitor = 0;
  std::optional<std::string> message;  // the start-up message that was shown
  std::array<ProbeDrive, DRIVE_COUNT> drives;
  // Why the drives could not be reached, one reason per position, where the backend tells it.
  std::string deviceTrouble;

  bool AnyFailed() const;
};

// Measures every drive's space and reads its history after the session's start-up probe.
ProbeResult CollectProbeResult(EngineSession& session);

// Reads the attribute values and thresholds of every monitored drive into `result`: requests the
// start-up itself does not send, made only for the outputs that show the attributes.
void ReadAttributeSectors(EngineSession& session, ProbeResult& result);

class HistoryStore;

// The same from the parts of a run: the drive table after its start-up probe, the history, the
// start-up message shown (if any) and why drives could not be reached.
ProbeResult CollectProbeResult(CDriveTable& table, HistoryStore& history,
                               std::optional<std::string> message, std::string deviceTrouble);

}  // namespace dv

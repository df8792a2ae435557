// The engine's one object: the state of each of the four drive positions (its record, whether it
// failed, why it could not be reached), the copies of the last S.M.A.R.T. data sectors read, and
// the drive operations in the terms the rest of the program uses. How a drive is asked lives
// apart, in a health source per protocol.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/nvme_health_log.h"
#include "platform/ata_command.h"
#include "platform/clock.h"
#include "platform/device_platform.h"

namespace dv {

class HealthSource;
struct HealthReading;

inline constexpr int DRIVE_COUNT = 4;
inline constexpr int MAX_VOLUMES = 26;

// Word n of a sector of little-endian 16-bit words.
inline uint16_t SectorWord(const Sector& sector, int n) {
  return static_cast<uint16_t>(sector[2 * n] | (sector[2 * n + 1] << 8));
}
inline void SetSectorWord(Sector& sector, int n, uint16_t value) {
  sector[2 * n] = static_cast<uint8_t>(value & 0xFF);
  sector[2 * n + 1] = static_cast<uint8_t>(value >> 8);
}

// One volume that lies on a drive, with its space figures.
struct VolumeEntry {
  // The volume's root exactly as the platform lists it ("C:\", "c:\", "/home"); empty ends the
  // list. Where a drive letter is needed it is the first character.
  std::string root;
  uint64_t usedBytes = 0;
  uint64_t freeBytes = 0;
  uint64_t totalBytes = 0;
  int32_t percentUsed = 0;
  int32_t percentFree = 0;

  char letter() const { return root.empty() ? '\0' : root[0]; }
};

struct DriveRecord {
  int32_t present = 0;
  int32_t smartCapable = 0;
  // 1: a disk that answers health queries (an ATA drive, or an NVMe drive); 0: an ATAPI device.
  int32_t isAta = 0;
  Sector identify{};  // after the identify fix-ups; zeros for an NVMe drive
  int32_t volumeCount = 0;
  std::array<VolumeEntry, MAX_VOLUMES> volumes{};
  // How the drive is asked: ATA commands, or NVMe admin commands to its controller.
  platform::Protocol protocol = platform::Protocol::Ata;
  NvmeIdentity nvme;  // an NVMe drive's identity, in place of the identify sector

  uint16_t Word(int n) const { return SectorWord(identify, n); }
  bool IsNvme() const { return protocol == platform::Protocol::Nvme; }
};

// The platform version record as GetVersionExA fills it; only the platform id is used.
struct OSVERSIONINFOA {
  uint32_t dwOSVersionInfoSize = 0;
  uint32_t dwMajorVersion = 0;
  uint32_t dwMinorVersion = 0;
  uint32_t dwBuildNumber = 0;
  uint32_t dwPlatformId = 0;
  char szCSDVersion[128] = {};
};
static_assert(sizeof(OSVERSIONINFOA) == 148);

// What the engine hands outward. The engine knows neither the history files nor any window.
struct EngineHooks {
  // Set only while the drive information window is open: its History page's AddIncident.
  std::function<void(int index, const char* timeStamp)> addIncident;
  // The failure history's AppendFailureRecord.
  std::function<void(int index, int size, const char* bytes)> appendFailureRecord;
  // Shows a start-up message to the user.
  std::function<void(const std::string& text)> showMessage;
};

// Result codes of the status check.
inline constexpr int STATUS_NO_VERDICT = -1;
inline constexpr int STATUS_GOOD = 0;
inline constexpr int STATUS_FAILURE = 1;
inline constexpr int STATUS_ADVISORY = 2;

inline constexpr int HISTORY_RECORD_SIZE = 255;

class CDriveTable {
 public:
  explicit CDriveTable(platform::DevicePlatform& devices);
  CDriveTable(const CDriveTable&) = delete;
  CDriveTable& operator=(const CDriveTable&) = delete;

  std::array<DriveRecord, DRIVE_COUNT> drives{};
  // The last attribute-value and attribute-threshold sectors read from any drive; a failed read
  // leaves the copy as it was.
  Sector attributeSector{};
  Sector thresholdSector{};
  platform::SmartDriverVersion version{};

  // Set to 1 by the status check each time it records a failure of the drive; never cleared.
  std::array<int32_t, DRIVE_COUNT> driveFailed{};
  // Set by the start-up probe: 1 when nothing can be monitored.
  int32_t nothingToMonitor = 0;
  OSVERSIONINFOA osVersion{};
  // The result of each drive's status check during the start-up probe, where one ran.
  std::array<std::optional<int>, DRIVE_COUNT> startupStatus{};
  // The latest reason each position's channel could not be opened or a command to it failed.
  std::array<std::optional<platform::DeviceFault>, DRIVE_COUNT> driveFault{};
  // The latest health log each NVMe drive's check read; a failed read leaves it as it was.
  std::array<std::optional<NvmeHealthLog>, DRIVE_COUNT> nvmeHealth{};

  EngineHooks hooks;
  const platform::Clock* clock = &platform::DefaultClock();

  // Device channel: the channel that reaches drive `index` (on the Windows 95/98 family the one
  // driver channel of all positions), or null with the reason kept in driveFault. Each of the
  // single-request operations below opens its own channel and closes it after the request; a
  // status check opens one for all of its requests.
  std::unique_ptr<platform::DeviceChannel> OpenDriveChannel(int index);
  int SetSmartEnabled(int index, int enable);
  int ReturnSmartStatus(int index);
  int ReadAttributeValues(int index);
  int ReadAttributeThresholds(int index);
  int GetSmartVersion();

  // Identify data: reads the drive's identify sector on the caller's channel, makes it readable
  // and maps the drive's volumes. 0 (and the record not present) when the drive does not answer.
  int IdentifyDrive(platform::DeviceChannel* channel, int index);
  // The same for an NVMe drive: Identify Controller (a drive that does not answer it is not
  // present) and Identify Namespace for its size, then its volumes.
  int IdentifyNvmeDrive(platform::DeviceChannel* channel, int index);

  // Volumes: finds the volumes on the drive (once, from IdentifyDrive) and measures them.
  void MapDriveLetters(int index);
  int32_t DriveUsedPercent(int index);

  // Health check: asks the drive for its verdict, falls back to its attributes, and records every
  // failure it finds. Returns one of the STATUS_ codes.
  int CheckDriveStatus(int index);
  int EvaluateAttributes(int index);
  // The status check of a periodic poll that leaves a sleeping disk asleep: an ATA drive is asked
  // its power mode first, on the same channel, and a drive in standby or sleep is sent nothing
  // more (nothing returned: no verdict, nothing recorded). Otherwise the check as above.
  std::optional<int> CheckDriveStatusIfAwake(int index);

  // Start-up probe: finds the drives, identifies them, runs a first check on each and decides
  // whether anything can be monitored (showing one of the start-up messages when not).
  void ProbeDrives();
  void ApplyDeviceMap();
  int ConfirmSmartDrive(int index);

  platform::DevicePlatform& devices() { return devices_; }

 private:
  void MapDriveLettersByBiosUnit(int index);
  void MapDriveLettersByIdentify(int index);
  void AddVolume(int index, const std::string& root);
  void RecordFailure(int index);
  // The check's source for the drive's protocol, over `channel`.
  std::unique_ptr<HealthSource> HealthSourceFor(int index, platform::DeviceChannel* channel);
  // Takes over what a check read and found, and records a failure.
  int TakeReading(int index, const HealthReading& reading);
  // Keeps the reason of a fault at drive position `index`.
  void NoteFault(int index, const std::optional<platform::DeviceFault>& fault);
  // Takes over the sectors a drive answered.
  void KeepSectors(const std::optional<Sector>& values, const std::optional<Sector>& thresholds);

  platform::DevicePlatform& devices_;
};

}  // namespace dv

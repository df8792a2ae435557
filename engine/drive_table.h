// The engine's one object: a record for each of the four drive positions, the shared request and
// answer blocks of the device channel, and the copies of the last S.M.A.R.T. data sectors read.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"

#include "platform/device_platform.h"
#include "platform/smart_ioctl.h"

namespace dv {

inline constexpr int DRIVE_COUNT = 4;
inline constexpr int MAX_VOLUMES = 26;

using Sector = std::array<uint8_t, SECTOR_SIZE>;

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
  int32_t isAta = 0;
  Sector identify{};  // after the identify fix-ups
  int32_t volumeCount = 0;
  std::array<VolumeEntry, MAX_VOLUMES> volumes{};

  uint16_t Word(int n) const { return SectorWord(identify, n); }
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

// A request of the device channel: which blocks it fills and how it is sent.
struct DriveRequest {
  uint32_t controlCode;
  uint8_t features;
  uint8_t command;      // ATA command register
  uint32_t bufferSize;  // cBufferSize: 512 for the requests that return a sector
  std::size_t outputLength;
  bool clearsBlocks;  // every request but ENABLE clears the blocks and the sector count
};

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
  Sector attributeSector{};
  Sector thresholdSector{};
  GETVERSIONOUTPARAMS version{};
  SENDCMDOUTPARAMS response{};
  SENDCMDINPARAMS request{};

  // Set to 1 by the status check each time it records a failure of the drive; never cleared.
  std::array<int32_t, DRIVE_COUNT> driveFailed{};
  // Set by the start-up probe: 1 when nothing can be monitored.
  int32_t nothingToMonitor = 0;
  OSVERSIONINFOA osVersion{};
  // The result of each drive's status check during the start-up probe, where one ran.
  std::array<std::optional<int>, DRIVE_COUNT> startupStatus{};

  EngineHooks hooks;
  const platform::Clock* clock = &platform::DefaultClock();

  // Device channel. Each drive operation opens its own channel and closes it after one request.
  std::unique_ptr<platform::DeviceChannel> OpenDriveChannel(int index);
  int SetSmartEnabled(int index, int enable);
  int ReturnSmartStatus(int index);
  int ReadAttributeValues(int index);
  int ReadAttributeThresholds(int index);
  int GetSmartVersion();

  // Identify data: reads the drive's identify sector on the caller's channel, makes it readable
  // and maps the drive's volumes. 0 (and the record not present) when the drive does not answer.
  int IdentifyDrive(platform::DeviceChannel* channel, int index);

  // Volumes: finds the volumes on the drive (once, from IdentifyDrive) and measures them.
  void MapDriveLetters(int index);
  int32_t DriveUsedPercent(int index);

  // Health check: asks the drive for its verdict, falls back to its attributes, and records every
  // failure it finds. Returns one of the STATUS_ codes.
  int CheckDriveStatus(int index);
  int EvaluateAttributes(int index);

  // Start-up probe: finds the drives, identifies them, runs a first check on each and decides
  // whether anything can be monitored (showing one of the start-up messages when not).
  void ProbeDrives();
  void ApplyDeviceMap();
  int ConfirmSmartDrive(int index);

  // Fills `request` (and clears the blocks where the request does) for drive `index`.
  void PrepareRequest(int index, const DriveRequest& kind);
  // Sends the prepared `request` on `channel` into `response`; false on any failure, including
  // a channel that could not be opened (null).
  bool IssueRequest(platform::DeviceChannel* channel, const DriveRequest& kind);

  platform::DevicePlatform& devices() { return devices_; }

 private:
  void MapDriveLettersByBiosUnit(int index);
  void MapDriveLettersByIdentify(int index);
  void AddVolume(int index, const std::string& root);
  void RecordFailure(int index);

  platform::DevicePlatform& devices_;
};

}  // namespace dv

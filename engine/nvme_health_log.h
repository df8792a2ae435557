// What an NVMe drive says of itself: its identity (from Identify Controller and Identify
// Namespace) and the values of its SMART / Health Information log, with the verdict that log
// gives. Plain values, parsed from the bytes the controller returns.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace dv {

// The critical-warning bits of the health log.
inline constexpr uint8_t NVME_WARNING_SPARE = 0x01;            // available spare below threshold
inline constexpr uint8_t NVME_WARNING_TEMPERATURE = 0x02;      // a temperature beyond a threshold
inline constexpr uint8_t NVME_WARNING_RELIABILITY = 0x04;      // reliability degraded
inline constexpr uint8_t NVME_WARNING_READ_ONLY = 0x08;        // the media is read only
inline constexpr uint8_t NVME_WARNING_VOLATILE_BACKUP = 0x10;  // volatile memory backup failed
inline constexpr uint8_t NVME_WARNING_PMR_READ_ONLY = 0x20;    // persistent memory region read only
// Every bit but the temperature's: a drive too warm is a cooling problem, not a failing drive.
inline constexpr uint8_t NVME_FAILURE_WARNINGS = 0x3D;

// Identify Controller and Identify Namespace, as far as the program shows them. The texts are
// as the drive gives them up to their first zero byte, leading blanks dropped and trailing blanks
// kept, exactly as ATA identify texts are kept, so that the history key is built the same way.
struct NvmeIdentity {
  std::string model;             // at most 40 characters
  std::string serial;            // at most 20
  std::string firmware;          // at most 8
  uint64_t namespaceBlocks = 0;  // NSZE of namespace 1; 0 when it could not be read
  uint32_t blockBytes = 0;       // the LBA data size of its current format

  bool operator==(const NvmeIdentity&) const = default;
};

struct NvmeHealthLog {
  uint8_t criticalWarning = 0;
  uint16_t temperatureKelvin = 0;  // the composite temperature
  uint8_t availableSpare = 0;      // percent
  uint8_t spareThreshold = 0;      // percent
  uint8_t percentageUsed = 0;      // percent of the endurance used; may pass 100
  // The 16-byte counters, held at the largest 64-bit value where they pass it.
  uint64_t powerOnHours = 0;
  uint64_t mediaErrors = 0;

  int TemperatureCelsius() const { return static_cast<int>(temperatureKelvin) - 273; }
  bool operator==(const NvmeHealthLog&) const = default;
};

// The identity texts of Identify Controller data (4096 bytes): serial at bytes 4-23, model at
// 24-63, firmware at 64-71.
void ParseIdentifyController(std::span<const uint8_t> data, NvmeIdentity& identity);
// The size of a namespace from its Identify Namespace data (4096 bytes): NSZE and the LBA data
// size of the format FLBAS names. False when the data names no usable format.
bool ParseIdentifyNamespace(std::span<const uint8_t> data, NvmeIdentity& identity);
// The health log (512 bytes).
NvmeHealthLog ParseHealthLog(std::span<const uint8_t> data);

// The verdict of a health log: STATUS_FAILURE when a critical warning other than the
// temperature's is set, else STATUS_GOOD.
int NvmeVerdict(const NvmeHealthLog& log);

// The capacity of the namespace in bytes, held at the largest 64-bit value.
uint64_t NvmeCapacityBytes(const NvmeIdentity& identity);

}  // namespace dv

// Reads SCSI sense data that comes back from an ATA PASS-THROUGH command: the sense key and
// additional sense code, and the drive's output registers where the translator returned them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace dv::linuxdev {

// The ATA output registers (28-bit view) as a drive leaves them after a command.
struct SenseRegisters {
  uint8_t error = 0;
  uint8_t count = 0;
  uint8_t lbaLow = 0;
  uint8_t lbaMid = 0;
  uint8_t lbaHigh = 0;
  uint8_t device = 0;
  uint8_t status = 0;
};

// ATA status register bits that end a command in failure.
inline constexpr uint8_t ATA_STATUS_ERR = 0x01;
inline constexpr uint8_t ATA_STATUS_DF = 0x20;
inline constexpr uint8_t ATA_STATUS_BSY = 0x80;

// SCSI sense keys this backend tells apart.
inline constexpr uint8_t SENSE_NO_SENSE = 0x00;
inline constexpr uint8_t SENSE_RECOVERED_ERROR = 0x01;
inline constexpr uint8_t SENSE_ILLEGAL_REQUEST = 0x05;
inline constexpr uint8_t SENSE_ABORTED_COMMAND = 0x0B;

struct SenseInfo {
  bool descriptorFormat = false;
  uint8_t senseKey = 0;
  uint8_t asc = 0;
  uint8_t ascq = 0;
  std::optional<SenseRegisters> registers;
};

// Parses fixed-format (0x70/0x71) or descriptor-format (0x72/0x73) sense data. Registers come
// from the ATA Status Return descriptor (0x09) of descriptor format, or from the information and
// command-specific fields of fixed format when the sense code says they hold them (0x00/0x1D).
// Returns nothing for an empty, truncated or unknown sense buffer.
std::optional<SenseInfo> ParseSense(std::span<const uint8_t> sense);

}  // namespace dv::linuxdev

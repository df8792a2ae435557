// One ATA command as it crosses from the engine to a device backend: the taskfile registers that
// go to the drive, whether a sector comes back, and whether the drive's output registers are the
// answer. Every backend (SG_IO on Linux, the privileged helper, the simulated bay) takes exactly
// this, so a command means the same whichever one carries it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace dv {

// ATA commands and S.M.A.R.T. sub-commands (features register), as the ATA standard numbers them.
inline constexpr uint8_t ATA_IDENTIFY_DEVICE = 0xEC;
inline constexpr uint8_t ATA_IDENTIFY_PACKET_DEVICE = 0xA1;
inline constexpr uint8_t ATA_SMART_CMD = 0xB0;
inline constexpr uint8_t SMART_READ_ATTRIBUTE_VALUES = 0xD0;
inline constexpr uint8_t SMART_READ_ATTRIBUTE_THRESHOLDS = 0xD1;
inline constexpr uint8_t SMART_ENABLE_OPERATIONS = 0xD8;
inline constexpr uint8_t SMART_DISABLE_OPERATIONS = 0xD9;
inline constexpr uint8_t SMART_RETURN_STATUS = 0xDA;
// CHECK POWER MODE answers in the sector count register without spinning the drive up.
inline constexpr uint8_t ATA_CHECK_POWER_MODE = 0xE5;
// The signature every S.M.A.R.T. command carries in LBA mid/high (the cylinder registers), and
// the pair RETURN STATUS answers when a threshold is exceeded.
inline constexpr uint8_t SMART_CYL_LOW = 0x4F;
inline constexpr uint8_t SMART_CYL_HI = 0xC2;
inline constexpr uint8_t SMART_CYL_LOW_EXCEEDED = 0xF4;
inline constexpr uint8_t SMART_CYL_HI_EXCEEDED = 0x2C;

inline constexpr std::size_t SECTOR_SIZE = 512;
using Sector = std::array<uint8_t, SECTOR_SIZE>;

}  // namespace dv

namespace dv::platform {

// The seven registers of a 28-bit taskfile. Going to the drive, `features` and `command` are
// what their names say; coming back, the same places hold the error and status registers.
struct AtaRegisters {
  uint8_t features = 0;  // error, in an answer
  uint8_t count = 0;
  uint8_t lbaLow = 0;   // sector number
  uint8_t lbaMid = 0;   // cylinder low
  uint8_t lbaHigh = 0;  // cylinder high
  uint8_t device = 0;   // drive/head
  uint8_t command = 0;  // status, in an answer

  bool operator==(const AtaRegisters&) const = default;
};

enum class AtaData {
  None,  // no data phase
  In,    // one 512-byte sector from the drive
};

struct AtaCommand {
  AtaRegisters registers;
  AtaData data = AtaData::None;
  bool returnsRegisters = false;  // the drive's output registers are the answer (RETURN STATUS)
  // The drive position the command is meant for. Not sent to the drive: a channel that serves
  // several drives (a shared driver, a volume on several disks) picks the drive by it.
  int position = 0;

  bool operator==(const AtaCommand&) const = default;
};

}  // namespace dv::platform

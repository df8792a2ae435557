// The request and answer blocks of the Windows drive S.M.A.R.T. interface, laid out byte for byte
// as that platform's driver expects them, and the control codes that carry them. The simulated
// Windows families log and trace each command in these bytes; nothing else of the program uses
// them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/ata_command.h"

namespace dv {

static_assert(std::endian::native == std::endian::little,
              "the request blocks are little-endian, as the drive interface defines them");

// Control codes.
inline constexpr uint32_t SMART_GET_VERSION = 0x74080;
inline constexpr uint32_t SMART_SEND_DRIVE_COMMAND = 0x7C084;
inline constexpr uint32_t SMART_RCV_DRIVE_DATA = 0x7C088;
inline constexpr uint32_t VWIN32_DIOC_DOS_IOCTL = 1;

#pragma pack(push, 1)

struct IDEREGS {
  uint8_t bFeaturesReg;
  uint8_t bSectorCountReg;
  uint8_t bSectorNumberReg;
  uint8_t bCylLowReg;
  uint8_t bCylHighReg;
  uint8_t bDriveHeadReg;
  uint8_t bCommandReg;
  uint8_t bReserved;
};

// The 32-byte request header followed by room for one sector.
struct SENDCMDINPARAMS {
  uint32_t cBufferSize;
  IDEREGS irDriveRegs;
  uint8_t bDriveNumber;
  uint8_t bReserved[3];
  uint32_t dwReserved[4];
  uint8_t bBuffer[SECTOR_SIZE];
};

struct DRIVERSTATUS {
  uint8_t bDriverError;
  uint8_t bIDEError;
  uint8_t bReserved[2];
  uint32_t dwReserved[2];
};

// The 16-byte answer header followed by the sector or, after RETURN STATUS, an IDEREGS.
struct SENDCMDOUTPARAMS {
  uint32_t cBufferSize;
  DRIVERSTATUS DriverStatus;
  uint8_t bBuffer[SECTOR_SIZE];
};

struct GETVERSIONOUTPARAMS {
  uint8_t bVersion;
  uint8_t bRevision;
  uint8_t bReserved;
  uint8_t bIDEDeviceMap;
  uint32_t fCapabilities;
  uint32_t dwReserved[4];
};

// Registers of a DOS IOCTL through the VWIN32 device, used as input and output.
struct DIOC_REGISTERS {
  uint32_t reg_EBX;
  uint32_t reg_EDX;
  uint32_t reg_ECX;
  uint32_t reg_EAX;
  uint32_t reg_EDI;
  uint32_t reg_ESI;
  uint32_t reg_Flags;
};

// The answer of "get drive map information" (IOCTL 0x440D, minor code 0x6F).
struct DRIVE_MAP_INFO {
  uint8_t dmiAllocationLength;
  uint8_t dmiInfoLength;
  uint8_t dmiFlags;
  uint8_t dmiInt13Unit;
  uint32_t dmiAssociatedDriveMap;
  uint64_t dmiPartitionStartRBA;
};

#pragma pack(pop)

inline constexpr std::size_t SENDCMDIN_HEADER_SIZE = offsetof(SENDCMDINPARAMS, bBuffer);
inline constexpr std::size_t SENDCMDOUT_HEADER_SIZE = offsetof(SENDCMDOUTPARAMS, bBuffer);
inline constexpr uint32_t CARRY_FLAG = 1;

static_assert(sizeof(IDEREGS) == 8);
static_assert(SENDCMDIN_HEADER_SIZE == 32 && sizeof(SENDCMDINPARAMS) == 544);
static_assert(offsetof(SENDCMDINPARAMS, bDriveNumber) == 12);
static_assert(SENDCMDOUT_HEADER_SIZE == 16 && sizeof(SENDCMDOUTPARAMS) == 528);
static_assert(sizeof(GETVERSIONOUTPARAMS) == 24);
static_assert(sizeof(DIOC_REGISTERS) == 28);
static_assert(sizeof(DRIVE_MAP_INFO) == 16);

}  // namespace dv

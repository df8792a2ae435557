#include "platform/linux/helper_request_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/smart_ioctl.h"

namespace dv::linuxdev {
namespace {

struct AllowedRequest {
  uint8_t command;
  uint8_t features;
  uint8_t cylLow, cylHigh;
  uint32_t controlCode;
  uint32_t bufferSize;
};

constexpr AllowedRequest kAllowed[] = {
    {ATA_IDENTIFY_DEVICE, 0, 0, 0, SMART_RCV_DRIVE_DATA, SECTOR_SIZE},
    {ATA_IDENTIFY_PACKET_DEVICE, 0, 0, 0, SMART_RCV_DRIVE_DATA, SECTOR_SIZE},
    {ATA_SMART_CMD, SMART_READ_ATTRIBUTE_VALUES, SMART_CYL_LOW, SMART_CYL_HI, SMART_RCV_DRIVE_DATA,
     SECTOR_SIZE},
    {ATA_SMART_CMD, SMART_READ_ATTRIBUTE_THRESHOLDS, SMART_CYL_LOW, SMART_CYL_HI,
     SMART_RCV_DRIVE_DATA, SECTOR_SIZE},
    {ATA_SMART_CMD, SMART_ENABLE_OPERATIONS, SMART_CYL_LOW, SMART_CYL_HI, SMART_SEND_DRIVE_COMMAND,
     0},
    {ATA_SMART_CMD, SMART_RETURN_STATUS, SMART_CYL_LOW, SMART_CYL_HI, SMART_SEND_DRIVE_COMMAND, 0},
};

std::string Hex(unsigned value, int digits = 2) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

}  // namespace

std::optional<std::string> CheckHelperRequest(uint32_t controlCode,
                                              std::span<const uint8_t> header) {
  if (header.size() != SENDCMDIN_HEADER_SIZE) return "the request header is not 32 bytes";
  SENDCMDINPARAMS request{};
  std::memcpy(&request, header.data(), SENDCMDIN_HEADER_SIZE);
  const IDEREGS& regs = request.irDriveRegs;
  std::string command = "command " + Hex(regs.bCommandReg);
  if (regs.bCommandReg == ATA_SMART_CMD) command += " features " + Hex(regs.bFeaturesReg);

  const AllowedRequest* allowed = nullptr;
  for (const AllowedRequest& candidate : kAllowed)
    if (candidate.command == regs.bCommandReg && candidate.features == regs.bFeaturesReg)
      allowed = &candidate;
  if (!allowed) return command + " is not an identify or S.M.A.R.T. query the monitor sends";
  if (controlCode != allowed->controlCode)
    return command + " under control code " + Hex(controlCode, 5) + " instead of " +
           Hex(allowed->controlCode, 5);
  if (regs.bCylLowReg != allowed->cylLow || regs.bCylHighReg != allowed->cylHigh)
    return command + " with cylinder registers " + Hex(regs.bCylLowReg) + "/" +
           Hex(regs.bCylHighReg) + " instead of " + Hex(allowed->cylLow) + "/" +
           Hex(allowed->cylHigh);
  if (request.cBufferSize != allowed->bufferSize)
    return command + " with a buffer of " + std::to_string(request.cBufferSize) + " bytes";
  if (regs.bSectorCountReg != 0 || regs.bSectorNumberReg != 0)
    return command + " with sector count " + Hex(regs.bSectorCountReg) + " and number " +
           Hex(regs.bSectorNumberReg);
  if (regs.bDriveHeadReg != 0xA0 && regs.bDriveHeadReg != 0xB0)
    return command + " with drive/head " + Hex(regs.bDriveHeadReg);
  if (request.bDriveNumber > 3) return "drive number " + std::to_string(request.bDriveNumber);
  bool reservedClear = regs.bReserved == 0 &&
                       std::all_of(std::begin(request.bReserved), std::end(request.bReserved),
                                   [](uint8_t b) { return b == 0; }) &&
                       std::all_of(std::begin(request.dwReserved), std::end(request.dwReserved),
                                   [](uint32_t w) { return w == 0; });
  if (!reservedClear) return "reserved bytes of the request are not zero";
  return std::nullopt;
}

}  // namespace dv::linuxdev

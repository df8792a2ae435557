#include "platform/linux/ata_sense.h"

#include <algorithm>

namespace dv::linuxdev {
namespace {

constexpr uint8_t ATA_STATUS_RETURN_DESCRIPTOR = 0x09;
constexpr uint8_t ATA_STATUS_RETURN_LENGTH = 0x0C;  // additional length of that descriptor
constexpr std::size_t DESCRIPTOR_HEADER = 8;
constexpr std::size_t FIXED_MINIMUM = 14;  // through the sense code qualifier

// "ATA PASS-THROUGH INFORMATION AVAILABLE": the fixed-format fields carry the registers.
constexpr uint8_t ASC_ATA_INFO = 0x00;
constexpr uint8_t ASCQ_ATA_INFO = 0x1D;

std::optional<SenseInfo> ParseDescriptorFormat(std::span<const uint8_t> sense) {
  if (sense.size() < DESCRIPTOR_HEADER) return std::nullopt;
  SenseInfo info;
  info.descriptorFormat = true;
  info.senseKey = sense[1] & 0x0F;
  info.asc = sense[2];
  info.ascq = sense[3];
  // Descriptors follow the header; believe the stated length only as far as the buffer goes.
  std::size_t end = std::min(sense.size(), DESCRIPTOR_HEADER + sense[7]);
  std::size_t at = DESCRIPTOR_HEADER;
  while (at + 2 <= end) {
    uint8_t code = sense[at];
    std::size_t length = 2 + sense[at + 1];
    if (at + length > end) break;
    if (code == ATA_STATUS_RETURN_DESCRIPTOR && sense[at + 1] >= ATA_STATUS_RETURN_LENGTH) {
      const uint8_t* d = &sense[at];
      SenseRegisters regs;
      regs.error = d[3];
      regs.count = d[5];
      regs.lbaLow = d[7];
      regs.lbaMid = d[9];
      regs.lbaHigh = d[11];
      regs.device = d[12];
      regs.status = d[13];
      info.registers = regs;
      break;
    }
    at += length;
  }
  return info;
}

std::optional<SenseInfo> ParseFixedFormat(std::span<const uint8_t> sense) {
  if (sense.size() < FIXED_MINIMUM) return std::nullopt;
  SenseInfo info;
  info.senseKey = sense[2] & 0x0F;
  info.asc = sense[12];
  info.ascq = sense[13];
  if (info.asc == ASC_ATA_INFO && info.ascq == ASCQ_ATA_INFO) {
    SenseRegisters regs;
    regs.error = sense[3];
    regs.status = sense[4];
    regs.device = sense[5];
    regs.count = sense[6];
    regs.lbaLow = sense[9];
    regs.lbaMid = sense[10];
    regs.lbaHigh = sense[11];
    info.registers = regs;
  }
  return info;
}

}  // namespace

std::optional<SenseInfo> ParseSense(std::span<const uint8_t> sense) {
  if (sense.empty()) return std::nullopt;
  switch (sense[0] & 0x7F) {  // bit 7 only says whether the information field is valid
    case 0x70:
    case 0x71:
      return ParseFixedFormat(sense);
    case 0x72:
    case 0x73:
      return ParseDescriptorFormat(sense);
    default:
      return std::nullopt;
  }
}

}  // namespace dv::linuxdev

#include "platform/linux/helper_request_check.h"

#include <cstdio>

namespace dv::linuxdev {
namespace {

using platform::AtaData;

struct AllowedCommand {
  uint8_t command;
  uint8_t features;
  uint8_t cylLow, cylHigh;
  AtaData data;
  bool returnsRegisters;
};

constexpr AllowedCommand kAllowed[] = {
    {ATA_IDENTIFY_DEVICE, 0, 0, 0, AtaData::In, false},
    {ATA_IDENTIFY_PACKET_DEVICE, 0, 0, 0, AtaData::In, false},
    {ATA_SMART_CMD, SMART_READ_ATTRIBUTE_VALUES, SMART_CYL_LOW, SMART_CYL_HI, AtaData::In, false},
    {ATA_SMART_CMD, SMART_READ_ATTRIBUTE_THRESHOLDS, SMART_CYL_LOW, SMART_CYL_HI, AtaData::In,
     false},
    {ATA_SMART_CMD, SMART_ENABLE_OPERATIONS, SMART_CYL_LOW, SMART_CYL_HI, AtaData::None, false},
    {ATA_SMART_CMD, SMART_RETURN_STATUS, SMART_CYL_LOW, SMART_CYL_HI, AtaData::None, true},
};

std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

}  // namespace

std::optional<std::string> CheckHelperRequest(const platform::AtaCommand& command) {
  const platform::AtaRegisters& regs = command.registers;
  std::string name = "command " + Hex(regs.command);
  if (regs.command == ATA_SMART_CMD) name += " features " + Hex(regs.features);

  const AllowedCommand* allowed = nullptr;
  for (const AllowedCommand& candidate : kAllowed)
    if (candidate.command == regs.command && candidate.features == regs.features)
      allowed = &candidate;
  if (!allowed) return name + " is not an identify or S.M.A.R.T. query the monitor sends";
  if (command.data != allowed->data)
    return name + (command.data == AtaData::In ? " with a data phase" : " without its data phase");
  if (command.returnsRegisters != allowed->returnsRegisters)
    return name + (command.returnsRegisters ? " asking for the output registers"
                                            : " without asking for the output registers");
  if (regs.lbaMid != allowed->cylLow || regs.lbaHigh != allowed->cylHigh)
    return name + " with cylinder registers " + Hex(regs.lbaMid) + "/" + Hex(regs.lbaHigh) +
           " instead of " + Hex(allowed->cylLow) + "/" + Hex(allowed->cylHigh);
  if (regs.count != 0 || regs.lbaLow != 0)
    return name + " with sector count " + Hex(regs.count) + " and number " + Hex(regs.lbaLow);
  if (regs.device != 0xA0 && regs.device != 0xB0)
    return name + " with drive/head " + Hex(regs.device);
  return std::nullopt;
}

}  // namespace dv::linuxdev

/*
 * Checks each ATA or NVMe admin request against fixed tables of the exact commands the monitor
 * sends, returning a sentence that names the first mismatch, or nothing when the command passes.
 * The ATA check finds its row by command and features. It then compares, in this order, the data
 * phase, the request for output registers, the cylinder registers, the sector count and number,
 * and drive/head. The NVMe check first screens the opcode and command dwords 11 to 15. It then
 * finds the row by opcode and CDW10 and compares namespace and data length.
 */
#include "platform/linux/helper_request_check.h"

#include <cstdio>

namespace dv::linuxdev {
namespace {

using platform::AtaData;

// One allowed ATA command: the register values it must carry, whether it has an inbound data
// phase, and whether the caller must ask for the output registers.
struct AllowedCommand {
  uint8_t command;
  uint8_t features;
  uint8_t cylLow, cylHigh;
  AtaData data;
  bool returnsRegisters;
};

// Rows are unique by command and features, so the search below finds at most one; a non-S.M.A.R.T.
// command matches only with features 0.
constexpr AllowedCommand kAllowed[] = {
    {ATA_IDENTIFY_DEVICE, 0, 0, 0, AtaData::In, false},
    {ATA_IDENTIFY_PACKET_DEVICE, 0, 0, 0, AtaData::In, false},
    {ATA_SMART_CMD, SMART_READ_ATTRIBUTE_VALUES, SMART_CYL_LOW, SMART_CYL_HI, AtaData::In, false},
    {ATA_SMART_CMD, SMART_READ_ATTRIBUTE_THRESHOLDS, SMART_CYL_LOW, SMART_CYL_HI, AtaData::In,
     false},
    {ATA_SMART_CMD, SMART_ENABLE_OPERATIONS, SMART_CYL_LOW, SMART_CYL_HI, AtaData::None, false},
    {ATA_SMART_CMD, SMART_RETURN_STATUS, SMART_CYL_LOW, SMART_CYL_HI, AtaData::None, true},
    {ATA_CHECK_POWER_MODE, 0, 0, 0, AtaData::None, true},
};

struct AllowedNvmeCommand {
  const char* name;
  uint8_t opcode;
  uint32_t nsid;
  uint32_t cdw10;
  uint32_t dataLength;
};

// The two Identify rows share an opcode and differ only in CDW10. The health log's CDW10 puts the
// length in dwords less one from bit 16 up and the log id below, so 512 bytes of log 2 give ((512
// / 4 - 1) << 16) | 2 = 0x007F0002.
constexpr AllowedNvmeCommand kAllowedNvme[] = {
    {"Identify Controller", NVME_ADMIN_IDENTIFY, 0, NVME_IDENTIFY_CONTROLLER, NVME_IDENTIFY_SIZE},
    {"Identify Namespace", NVME_ADMIN_IDENTIFY, NVME_FIRST_NAMESPACE, NVME_IDENTIFY_NAMESPACE,
     NVME_IDENTIFY_SIZE},
    {"Get Log Page (health)", NVME_ADMIN_GET_LOG_PAGE, NVME_NSID_ALL,
     static_cast<uint32_t>((NVME_HEALTH_LOG_SIZE / 4 - 1) << 16) | NVME_LOG_SMART_HEALTH,
     NVME_HEALTH_LOG_SIZE},
};

std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

}  // namespace

std::optional<std::string> CheckHelperRequest(const platform::AtaCommand& command) {
  const platform::AtaRegisters& regs = command.registers;
  // The features register joins the name only for S.M.A.R.T., where it picks the subcommand.
  std::string name = "command " + Hex(regs.command);
  if (regs.command == ATA_SMART_CMD) name += " features " + Hex(regs.features);

  const AllowedCommand* allowed = nullptr;
  for (const AllowedCommand& candidate : kAllowed)
    if (candidate.command == regs.command && candidate.features == regs.features)
      allowed = &candidate;
  if (!allowed)
    return name + " is not an identify, S.M.A.R.T. or power mode query the monitor sends";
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

std::optional<std::string> CheckHelperRequest(const platform::NvmeAdminCommand& command) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%02X", command.opcode);
  const std::string name = std::string("NVMe admin command ") + hex;
  if (command.opcode != NVME_ADMIN_IDENTIFY && command.opcode != NVME_ADMIN_GET_LOG_PAGE)
    return name + " is not an identify or health log read the monitor sends";
  if (command.cdw11 != 0 || command.cdw12 != 0 || command.cdw13 != 0 || command.cdw14 != 0 ||
      command.cdw15 != 0)
    return name + " with command dwords 11 to 15 not zero";
  // Opcode and CDW10 pick the row; a namespace or length other than that row's then refuses the
  // request under the row's name.
  for (const AllowedNvmeCommand& allowed : kAllowedNvme) {
    if (allowed.opcode != command.opcode || allowed.cdw10 != command.cdw10) continue;
    if (command.nsid != allowed.nsid)
      return std::string(allowed.name) + " of namespace " + std::to_string(command.nsid);
    if (command.dataLength != allowed.dataLength)
      return std::string(allowed.name) + " of " + std::to_string(command.dataLength) +
             " bytes instead of " + std::to_string(allowed.dataLength);
    return std::nullopt;
  }
  char cdw10[16];
  std::snprintf(cdw10, sizeof cdw10, "0x%X", command.cdw10);
  return name + " with CDW10 " + cdw10 +
         " is not Identify Controller, Identify Namespace or the whole health log";
}

}  // namespace dv::linuxdev

/*
 * Builds the admin commands as plain structs. Both identify commands share one helper that puts
 * the CNS value in cdw10 and sets the opcode, namespace, data length and the drive's position. The
 * health-log read is built separately because its cdw10 also carries a length.
 */
#include "engine/nvme_commands.h"

namespace dv {
namespace {

platform::NvmeAdminCommand Identify(int index, uint32_t cns, uint32_t nsid) {
  platform::NvmeAdminCommand command;
  command.opcode = NVME_ADMIN_IDENTIFY;
  command.nsid = nsid;
  command.cdw10 = cns;
  command.dataLength = NVME_IDENTIFY_SIZE;
  command.position = index;
  return command;
}

}  // namespace

platform::NvmeAdminCommand IdentifyControllerCommand(int index) {
  return Identify(index, NVME_IDENTIFY_CONTROLLER, 0);
}

platform::NvmeAdminCommand IdentifyNamespaceCommand(int index) {
  return Identify(index, NVME_IDENTIFY_NAMESPACE, NVME_FIRST_NAMESPACE);
}

platform::NvmeAdminCommand HealthLogCommand(int index) {
  platform::NvmeAdminCommand command;
  command.opcode = NVME_ADMIN_GET_LOG_PAGE;
  command.nsid = NVME_NSID_ALL;
  // The number of dwords to read, less one, in the upper half; the log's identifier below.
  command.cdw10 =
      static_cast<uint32_t>((NVME_HEALTH_LOG_SIZE / 4 - 1) << 16) | NVME_LOG_SMART_HEALTH;
  // The length must match the dword count in cdw10. For 512 bytes that is 128 dwords, sent as 127,
  // so cdw10 = 0x007F0002.
  command.dataLength = NVME_HEALTH_LOG_SIZE;
  command.position = index;
  return command;
}

}  // namespace dv

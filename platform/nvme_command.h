// One NVMe admin command as it crosses from the engine to a device backend: the opcode, the
// namespace and the command dwords, with the room for the data the controller returns.
#pragma once

#include <cstdint>

namespace dv::platform {

struct NvmeAdminCommand {
  uint8_t opcode = 0;
  uint32_t nsid = 0;
  uint32_t cdw10 = 0;
  uint32_t cdw11 = 0;
  uint32_t cdw12 = 0;
  uint32_t cdw13 = 0;
  uint32_t cdw14 = 0;
  uint32_t cdw15 = 0;
  uint32_t dataLength = 0;  // bytes the controller returns; the caller's buffer holds them
  int position = 0;         // the drive position, as for an ATA command

  bool operator==(const NvmeAdminCommand&) const = default;
};

}  // namespace dv::platform

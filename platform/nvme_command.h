// One NVMe admin command as it crosses from the engine to a device backend: the opcode, the
// namespace and the command dwords, with the room for the data the controller returns. Every
// backend (the kernel's admin ioctl, the privileged helper, the simulated bay) takes exactly this.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dv {

// The admin commands and their arguments, as the NVMe standard numbers them.
inline constexpr uint8_t NVME_ADMIN_GET_LOG_PAGE = 0x02;
inline constexpr uint8_t NVME_ADMIN_IDENTIFY = 0x06;
inline constexpr uint32_t NVME_IDENTIFY_NAMESPACE = 0;   // CNS 0
inline constexpr uint32_t NVME_IDENTIFY_CONTROLLER = 1;  // CNS 1
inline constexpr uint32_t NVME_LOG_SMART_HEALTH = 2;     // the SMART / Health Information log
inline constexpr uint32_t NVME_NSID_ALL = 0xFFFFFFFF;    // a log of the controller as a whole
inline constexpr uint32_t NVME_FIRST_NAMESPACE = 1;
inline constexpr std::size_t NVME_IDENTIFY_SIZE = 4096;
inline constexpr std::size_t NVME_HEALTH_LOG_SIZE = 512;

}  // namespace dv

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

// One NVMe admin command through the kernel's NVME_IOCTL_ADMIN_CMD, on an open NVMe controller
// (or namespace) node. The same code serves the monitor, when it may reach the controller itself,
// and the privileged helper that stands in for it when it may not.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/device_fault.h"
#include "platform/nvme_command.h"

namespace dv::linuxdev {

// As long as an ATA command may take: a controller that has not answered by then is hung.
inline constexpr unsigned NVME_COMMAND_TIMEOUT_MS = 10000;

// Sends `command` on `fd`; the controller's data lands in `data` (at least the command's data
// length), its completion's result in `result`. Nothing on success, else why it failed; `path`
// names the device in the fault.
std::optional<platform::DeviceFault> SendNvmeAdmin(int fd, const std::string& path,
                                                   const platform::NvmeAdminCommand& command,
                                                   std::span<uint8_t> data, uint32_t& result);

// The fault behind an errno from the admin ioctl.
platform::DeviceFault FaultFromNvmeError(const std::string& device, int error);

}  // namespace dv::linuxdev

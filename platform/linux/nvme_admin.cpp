/*
 * Sends one NVMe admin command through NVME_IOCTL_ADMIN_CMD and turns each way it can fail into a
 * device fault. The failures are a buffer too small for the command's data length, an errno from
 * the ioctl (mapped by FaultFromNvmeError), or a nonzero controller status. Only full success
 * hands the completion's result to the caller.
 */
#include "platform/linux/nvme_admin.h"

#include <linux/nvme_ioctl.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace dv::linuxdev {

using platform::DeviceFault;
using platform::FaultKind;
using platform::Protocol;

// Permission errors point at CAP_SYS_ADMIN, and unknown-ioctl errors mean the node takes no NVMe
// admin commands. Any errno not listed becomes an I/O error with strerror's text.
DeviceFault FaultFromNvmeError(const std::string& device, int error) {
  switch (error) {
    case EPERM:
    case EACCES:
      return {FaultKind::PermissionRefused, device,
              "NVMe admin commands need the CAP_SYS_ADMIN capability, which this process lacks",
              Protocol::Nvme};
    // Another driver's answer to an ioctl it does not know; the commands sent are well-formed.
    case ENOTTY:
    case EINVAL:
    case ENOSYS:
    case EOPNOTSUPP:
      return {FaultKind::NotThisProtocol, device, "it takes no NVMe admin commands",
              Protocol::Nvme};
    case ENODEV:
    case ENXIO:
      return {FaultKind::NoSuchDevice, device, "the device went away", Protocol::Nvme};
    case ETIMEDOUT:
    case EINTR:
      return {FaultKind::Timeout, device, {}, Protocol::Nvme};
    default:
      return {FaultKind::IoError, device, std::strerror(error), Protocol::Nvme};
  }
}

std::optional<DeviceFault> SendNvmeAdmin(int fd, const std::string& path,
                                         const platform::NvmeAdminCommand& command,
                                         std::span<uint8_t> data, uint32_t& result) {
  // Checked before the ioctl, because the kernel is given dataLength as the transfer size at the
  // buffer's address.
  if (data.size() < command.dataLength)
    return DeviceFault{
        FaultKind::BadRequest, path,
        "no room for the " + std::to_string(command.dataLength) + " bytes the command returns",
        Protocol::Nvme};
  nvme_admin_cmd cmd{};
  cmd.opcode = command.opcode;
  cmd.nsid = command.nsid;
  cmd.cdw10 = command.cdw10;
  cmd.cdw11 = command.cdw11;
  cmd.cdw12 = command.cdw12;
  cmd.cdw13 = command.cdw13;
  cmd.cdw14 = command.cdw14;
  cmd.cdw15 = command.cdw15;
  cmd.addr = reinterpret_cast<uintptr_t>(data.data());
  cmd.data_len = command.dataLength;
  cmd.timeout_ms = NVME_COMMAND_TIMEOUT_MS;
  const int status = ::ioctl(fd, NVME_IOCTL_ADMIN_CMD, &cmd);
  // A negative return is the ioctl's own failure, found in errno; a positive one is the
  // controller's completion status, put into the text as a number.
  if (status < 0) return FaultFromNvmeError(path, errno);
  if (status > 0) {
    // The controller completed the command with an error: the status field of its completion.
    char text[48];
    std::snprintf(text, sizeof text, "status 0x%X", static_cast<unsigned>(status));
    return DeviceFault{FaultKind::DeviceAborted, path, text, Protocol::Nvme};
  }
  // result is written only here, so the caller's value is left untouched on every fault.
  result = cmd.result;
  return std::nullopt;
}

}  // namespace dv::linuxdev

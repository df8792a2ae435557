/*
 * An NVMe channel works in one of two modes. Either it sends admin commands straight to the kernel
 * on its own read-only descriptor, or a helper session sends them for it. Open picks the helper
 * when the open is refused for privilege. NvmeAdmin switches to it the first time the kernel
 * refuses a command for privilege. After a switch the descriptor is closed, and every later
 * command goes through the session.
 */
#include "platform/linux/nvme_channel.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/linux/errno_fault.h"
#include "platform/linux/nvme_admin.h"

namespace dv::linuxdev {

using platform::DeviceFault;
using platform::FaultKind;
using platform::Protocol;

std::variant<std::unique_ptr<NvmeChannel>, DeviceFault> NvmeChannel::Open(const std::string& path,
                                                                          const AtaHelper* helper) {
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd)
    return std::unique_ptr<NvmeChannel>(new NvmeChannel(std::move(fd), nullptr, path, helper));
  DeviceFault fault = FaultFromOpenError(path, errno, Protocol::Nvme);
  // Only a permission refusal, and only when a helper exists, leads to the helper; every other
  // open fault is returned as it is.
  if (fault.kind != FaultKind::PermissionRefused || !helper) return fault;
  auto started = helper->Start(path);
  if (auto* why = std::get_if<DeviceFault>(&started)) return *why;
  return std::unique_ptr<NvmeChannel>(new NvmeChannel(
      {}, std::get<std::unique_ptr<HelperSession>>(std::move(started)), path, helper));
}

NvmeChannel::NvmeChannel(platform::UniqueFd fd, std::unique_ptr<HelperSession> session,
                         std::string path, const AtaHelper* helper)
    : DeviceChannel(std::move(path), Protocol::Nvme),
      fd_(std::move(fd)),
      session_(std::move(session)),
      helper_(helper) {}

platform::DeviceResult NvmeChannel::Ata(const platform::AtaCommand&, Sector&,
                                        platform::AtaRegisters&) {
  return DeviceFault{FaultKind::NotThisProtocol, device(), "an NVMe drive takes no ATA commands"};
}

platform::DeviceResult NvmeChannel::NvmeAdmin(const platform::NvmeAdminCommand& command,
                                              std::span<uint8_t> data, uint32_t& result) {
  if (!session_) {
    std::optional<DeviceFault> fault = SendNvmeAdmin(fd_.get(), device(), command, data, result);
    // Opened, but the kernel refused the command itself (no CAP_SYS_ADMIN): the helper stands
    // in from now on.
    if (!fault || fault->kind != FaultKind::PermissionRefused || !helper_) return fault;
    auto started = helper_->Start(device());
    if (auto* why = std::get_if<DeviceFault>(&started)) {
      // The helper's start fault is relabelled as NVMe, the protocol this channel speaks.
      why->protocol = Protocol::Nvme;
      return *why;
    }
    session_ = std::get<std::unique_ptr<HelperSession>>(std::move(started));
    // Once a session exists the descriptor is never used again, since every later call takes the
    // session path.
    fd_.Reset();
  }
  return session_->Send(command, data, result);
}

}  // namespace dv::linuxdev

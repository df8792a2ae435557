/*
 * Opens a drive for ATA pass-through from this process through SgAtaChannel, or through a
 * HelperSession when that open is refused for lack of privilege and a helper is given. The channel
 * holds exactly one of the two: Open fills either direct_ or session_, and Ata keeps it so. Ata
 * uses the direct channel until a command itself comes back refused for privilege; it then starts
 * the helper once, drops the direct channel, and sends that same command and every later one
 * through the session.
 */
#include "platform/linux/ata_channel.h"

namespace dv::linuxdev {

using platform::DeviceFault;
using platform::FaultKind;

std::variant<std::unique_ptr<AtaChannel>, DeviceFault> AtaChannel::Open(const std::string& path,
                                                                        const AtaHelper* helper) {
  auto opened = SgAtaChannel::Open(path);
  if (auto* direct = std::get_if<SgAtaChannel>(&opened))
    return std::unique_ptr<AtaChannel>(new AtaChannel(std::move(*direct), nullptr, path, helper));
  DeviceFault fault = std::get<DeviceFault>(std::move(opened));
  // Only a privilege refusal calls for the helper; any other fault, or a refusal with no helper,
  // is returned as it is.
  if (fault.kind != FaultKind::PermissionRefused || !helper) return fault;
  auto started = helper->Start(path);
  if (auto* why = std::get_if<DeviceFault>(&started)) return *why;
  return std::unique_ptr<AtaChannel>(new AtaChannel(
      std::nullopt, std::get<std::unique_ptr<HelperSession>>(std::move(started)), path, helper));
}

AtaChannel::AtaChannel(std::optional<SgAtaChannel> direct, std::unique_ptr<HelperSession> session,
                       std::string path, const AtaHelper* helper)
    : DeviceChannel(std::move(path)),
      direct_(std::move(direct)),
      session_(std::move(session)),
      helper_(helper) {}

platform::DeviceResult AtaChannel::Ata(const platform::AtaCommand& command, Sector& sector,
                                       platform::AtaRegisters& returned) {
  if (!session_) {
    std::optional<DeviceFault> fault = direct_->Send(command, sector, returned);
    // Opened, but the kernel refused the pass-through itself (no CAP_SYS_RAWIO): the helper
    // stands in from now on.
    if (!fault || fault->kind != FaultKind::PermissionRefused || !helper_) return fault;
    auto started = helper_->Start(device());
    if (auto* why = std::get_if<DeviceFault>(&started)) return *why;
    session_ = std::get<std::unique_ptr<HelperSession>>(std::move(started));
    // Emptying direct_ keeps one path per channel; session_ is now set, so later calls skip this
    // branch.
    direct_.reset();
  }
  return session_->Send(command, sector, returned);
}

}  // namespace dv::linuxdev

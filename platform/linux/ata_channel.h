// The channel to one drive that the Linux platform hands out. It reaches the drive from this
// process when it may, and through the privileged helper when the open or the commands are
// refused for lack of privilege (EACCES, EPERM), so that a desktop user is served as root is.
// Either way the device is opened once for the channel's life, and a helper, where one stands
// in, is started once for it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/device_platform.h"
#include "platform/linux/ata_helper.h"
#include "platform/linux/sg_ata_channel.h"

namespace dv::linuxdev {

class AtaChannel : public platform::DeviceChannel {
 public:
  // Opens the device node. `helper` may be null (nothing stands in) and must outlive the
  // channel. The fault, when neither this process nor the helper can open the node.
  static std::variant<std::unique_ptr<AtaChannel>, platform::DeviceFault> Open(
      const std::string& path, const AtaHelper* helper);

  platform::DeviceResult Ata(const platform::AtaCommand& command, Sector& sector,
                             platform::AtaRegisters& returned) override;

  // Whether commands go through the helper.
  bool ThroughHelper() const { return session_ != nullptr; }

 private:
  AtaChannel(std::optional<SgAtaChannel> direct, std::unique_ptr<HelperSession> session,
             std::string path, const AtaHelper* helper);

  std::optional<SgAtaChannel> direct_;
  std::unique_ptr<HelperSession> session_;
  const AtaHelper* helper_;
};

}  // namespace dv::linuxdev

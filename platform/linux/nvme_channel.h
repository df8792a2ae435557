// The channel to an NVMe drive that the Linux platform hands out: admin commands to its
// controller (/dev/nvme0) through the kernel's admin ioctl, from this process when it may, and
// through the privileged helper when the open or the commands are refused for lack of privilege.
// The node is opened once for the channel's life, and a helper, where one stands in, is started
// once for it.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "platform/device_platform.h"
#include "platform/linux/ata_helper.h"
#include "platform/unique_fd.h"

namespace dv::linuxdev {

class NvmeChannel : public platform::DeviceChannel {
 public:
  // Opens the node (a controller, or a namespace, whose ioctl reaches its controller). `helper`
  // may be null and must outlive the channel.
  static std::variant<std::unique_ptr<NvmeChannel>, platform::DeviceFault> Open(
      const std::string& path, const AtaHelper* helper);

  // An NVMe drive takes no ATA commands.
  platform::DeviceResult Ata(const platform::AtaCommand& command, Sector& sector,
                             platform::AtaRegisters& returned) override;
  platform::DeviceResult NvmeAdmin(const platform::NvmeAdminCommand& command,
                                   std::span<uint8_t> data, uint32_t& result) override;

  bool ThroughHelper() const { return session_ != nullptr; }

 private:
  NvmeChannel(platform::UniqueFd fd, std::unique_ptr<HelperSession> session, std::string path,
              const AtaHelper* helper);

  platform::UniqueFd fd_;
  std::unique_ptr<HelperSession> session_;
  const AtaHelper* helper_;
};

}  // namespace dv::linuxdev

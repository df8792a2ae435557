// The channel to one drive that the Linux platform hands out. It reaches the drive from this
// process when it may, and through the privileged helper when the open or the request is refused
// for lack of privilege (EACCES, EPERM), so that a desktop user is served as root is. Either way
// a request is one open, one request and one close of the device.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/device_platform.h"
#include "platform/linux/ata_helper.h"
#include "platform/linux/device_fault.h"
#include "platform/linux/sg_ata_channel.h"

namespace dv::linuxdev {

class AtaChannel : public platform::DeviceChannel {
 public:
  // Opens the device node. `position` is the drive position it stands for, or -1 for the disk
  // beneath a volume. `helper` may be null (nothing stands in); it and `faults` must outlive the
  // channel. Null, with the reason recorded, when neither this process nor the helper can open
  // the node.
  static std::unique_ptr<AtaChannel> Open(const std::string& path, int position, FaultLog& faults,
                                          const AtaHelper* helper);

  bool Control(uint32_t controlCode, std::span<const uint8_t> in, std::span<uint8_t> out) override;

  // Whether requests go through the helper because this process could not open the node.
  bool ThroughHelper() const { return !direct_; }

 private:
  AtaChannel(std::optional<SgAtaChannel> direct, std::string path, int position, FaultLog& faults,
             const AtaHelper* helper);

  std::optional<SgAtaChannel> direct_;
  std::string path_;
  int position_;
  FaultLog& faults_;
  const AtaHelper* helper_;
};

}  // namespace dv::linuxdev

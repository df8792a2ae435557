// The device platform of a real Linux machine: the drives of the drive list through SG_IO ATA
// pass-through, the mounted block-device filesystems as volumes, statvfs for their free space.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/device_platform.h"
#include "platform/linux/ata_helper.h"
#include "platform/linux/block_sysfs.h"
#include "platform/linux/device_fault.h"
#include "platform/linux/drive_list.h"
#include "platform/linux/volume_list.h"

namespace dv::linuxdev {

// Where the platform reads the kernel's tables; tests point these at files of their own.
struct SystemPaths {
  std::string mountInfo = "/proc/self/mountinfo";
  std::string sysfs = "/sys";
};

class LinuxPlatform : public platform::DevicePlatform {
 public:
  // `helper`: the privileged helper that serves requests this process may not send itself; none
  // leaves such requests refused.
  explicit LinuxPlatform(std::vector<std::string> drives = DefaultDriveList(),
                         SystemPaths paths = {}, std::optional<AtaHelper> helper = std::nullopt);

  // The NT family: one channel per physical drive.
  int PlatformId() const override { return 2; }
  std::unique_ptr<platform::DeviceChannel> OpenChannel(
      const platform::ChannelTarget& target) override;
  std::vector<std::string> LogicalDriveStrings() override;
  bool DiskFreeSpace(const std::string& root, platform::FreeSpace& space) override;
  std::string DeviceTrouble() const override;

  // The most recent fault of any channel, drive or volume, as one line; empty when none.
  std::string LastError() const;

  const std::optional<DeviceFault>& LastFault() const { return faults_.Last(); }
  const std::vector<std::string>& Drives() const { return drives_; }

 private:
  std::unique_ptr<platform::DeviceChannel> OpenVolume(const std::string& root);
  std::optional<DeviceNumber> PositionDevice(int position) const;

  std::vector<std::string> drives_;
  SystemPaths paths_;
  // The volumes of the latest listing by their roots: the engine opens each volume it has just
  // listed, and reading the mount table again for each would make that quadratic.
  std::map<std::string, BlockVolume> listed_;
  BlockSysfs sysfs_;
  std::optional<AtaHelper> helper_;
  FaultLog faults_;
};

}  // namespace dv::linuxdev

// The device platform of a real Linux machine: the drives of the drive list through SG_IO ATA
// pass-through or, for an NVMe controller, the kernel's NVMe admin ioctl; the mounted
// block-device filesystems as volumes, statvfs for their free space.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/device_platform.h"
#include "platform/linux/ata_helper.h"
#include "platform/linux/block_sysfs.h"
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
  // `drives` may be empty (no disk found): position 0 then says so.
  explicit LinuxPlatform(std::vector<std::string> drives = DefaultDriveList(),
                         SystemPaths paths = {}, std::optional<AtaHelper> helper = std::nullopt);

  // The NT family: one channel per physical drive.
  int PlatformId() const override { return 2; }
  platform::OpenedChannel OpenChannel(const platform::ChannelTarget& target) override;
  std::vector<std::string> LogicalDriveStrings() override;
  bool DiskFreeSpace(const std::string& root, platform::FreeSpace& space) override;

  std::string DevicePath(int position) const override {
    return position >= 0 && static_cast<std::size_t>(position) < drives_.size() ? drives_[position]
                                                                                : std::string();
  }

  const std::vector<std::string>& Drives() const { return drives_; }

 private:
  platform::OpenedChannel OpenDrive(const std::string& path);
  platform::OpenedChannel OpenVolume(const std::string& root);
  std::optional<DeviceNumber> PositionDevice(int position) const;

  std::vector<std::string> drives_;
  SystemPaths paths_;
  // The volumes of the latest listing by their roots: the engine opens each volume it has just
  // listed, and reading the mount table again for each would make that quadratic.
  std::map<std::string, BlockVolume> listed_;
  bool mountsRead_ = false;  // the latest listing could read the mount table
  BlockSysfs sysfs_;
  std::optional<AtaHelper> helper_;
};

}  // namespace dv::linuxdev

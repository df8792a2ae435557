// A channel to the disk beneath a mounted volume. A volume on several disks (md, device-mapper)
// reaches, per command, the disk at the command's drive position if it is one of them, and the
// first of them otherwise; so a mirror's volume answers for each of its drives.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/device_platform.h"
#include "platform/linux/ata_helper.h"
#include "platform/linux/block_sysfs.h"

namespace dv::linuxdev {

class VolumeChannel : public platform::DeviceChannel {
 public:
  struct Disk {
    std::string path;  // device node, /dev/sda
    std::optional<DeviceNumber> number;
  };
  // The device number of the drive list's device at a position, if it is a block device.
  using PositionDevice = std::function<std::optional<DeviceNumber>(int position)>;

  // `disks` must not be empty; `helper` (the privileged helper, or null) must outlive the
  // channel.
  VolumeChannel(std::string root, std::vector<Disk> disks, PositionDevice positionDevice,
                const AtaHelper* helper = nullptr);

  // The disk that a command for this drive position goes to.
  const Disk& DiskFor(int position) const;

  platform::DeviceResult Ata(const platform::AtaCommand& command, Sector& sector,
                             platform::AtaRegisters& returned) override;
  // Through the disk's own node: an NVMe namespace passes admin commands to its controller.
  platform::DeviceResult NvmeAdmin(const platform::NvmeAdminCommand& command,
                                   std::span<uint8_t> data, uint32_t& result) override;

 private:
  std::vector<Disk> disks_;
  PositionDevice positionDevice_;
  const AtaHelper* helper_;
};

}  // namespace dv::linuxdev

// The volumes of this machine as the engine lists them: every mounted filesystem that sits on a
// block device, once per device (at its first mount), in the order of the mount table.
#pragma once

#include <string>
#include <vector>

#include "platform/linux/block_sysfs.h"
#include "platform/linux/mountinfo.h"

namespace dv::linuxdev {

struct BlockVolume {
  std::string mountPoint;  // the volume's root as the engine names it
  std::string deviceName;  // kernel name of the block device: "sda1", "dm-0", "loop3"
  DeviceNumber device;
};

std::vector<BlockVolume> ListBlockVolumes(const std::vector<MountEntry>& mounts,
                                          const BlockSysfs& sysfs);

}  // namespace dv::linuxdev

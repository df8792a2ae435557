#include "platform/linux/volume_list.h"

#include <filesystem>
#include <set>

namespace dv::linuxdev {
namespace {

// The block device beneath a mount. Usually the mount's own device number names it; some
// filesystems (btrfs) report an anonymous number, and then the source path tells.
std::optional<BlockVolume> BlockDeviceOf(const MountEntry& mount, const BlockSysfs& sysfs) {
  if (std::optional<std::string> name = sysfs.NameOf(mount.device))
    return BlockVolume{mount.mountPoint, *name, mount.device};
  if (mount.source.empty() || mount.source[0] != '/') return std::nullopt;
  std::error_code error;
  std::filesystem::path source = std::filesystem::canonical(mount.source, error);
  if (error) source = mount.source;  // not reachable from here; its name may still be known
  std::string name = source.filename().string();
  if (std::optional<DeviceNumber> number = sysfs.NumberOf(name))
    return BlockVolume{mount.mountPoint, name, *number};
  return std::nullopt;
}

}  // namespace

std::vector<BlockVolume> ListBlockVolumes(const std::vector<MountEntry>& mounts,
                                          const BlockSysfs& sysfs) {
  std::vector<BlockVolume> volumes;
  // The devices listed so far, looked up in log time: machines with thousands of mounts exist.
  std::set<DeviceNumber> listed;
  for (const MountEntry& mount : mounts) {
    std::optional<BlockVolume> volume = BlockDeviceOf(mount, sysfs);
    if (!volume || !listed.insert(volume->device).second) continue;
    volumes.push_back(std::move(*volume));
  }
  return volumes;
}

}  // namespace dv::linuxdev

#include "platform/linux/linux_platform.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "platform/linux/ata_channel.h"
#include "platform/linux/free_space.h"
#include "platform/linux/mountinfo.h"
#include "platform/linux/volume_channel.h"

namespace dv::linuxdev {

using platform::ChannelTarget;

LinuxPlatform::LinuxPlatform(std::vector<std::string> drives, SystemPaths paths,
                             std::optional<AtaHelper> helper)
    : drives_(std::move(drives)),
      paths_(std::move(paths)),
      sysfs_(paths_.sysfs),
      helper_(std::move(helper)) {}

std::unique_ptr<platform::DeviceChannel> LinuxPlatform::OpenChannel(const ChannelTarget& target) {
  switch (target.kind) {
    case ChannelTarget::Kind::PhysicalDrive:
      if (target.index < 0 || static_cast<std::size_t>(target.index) >= drives_.size() ||
          drives_[target.index].empty()) {
        faults_.Record({FaultKind::NoSuchDevice, "drive position " + std::to_string(target.index),
                        "the drive list names no device there"},
                       -1);  // the user listed fewer drives: nothing to tell
        return nullptr;
      }
      return AtaChannel::Open(drives_[target.index], target.index, faults_,
                              helper_ ? &*helper_ : nullptr);
    case ChannelTarget::Kind::Volume:
      return OpenVolume(target.root);
    case ChannelTarget::Kind::SmartDriver:
    case ChannelTarget::Kind::Vwin32:
      break;
  }
  faults_.Record({FaultKind::NoSuchDevice, target.Name(), "no such channel on Linux"}, -1);
  return nullptr;
}

std::unique_ptr<platform::DeviceChannel> LinuxPlatform::OpenVolume(const std::string& root) {
  auto volume = listed_.find(root);
  if (volume == listed_.end()) {
    // Not in the latest listing (or none was made): the mount table as it is now decides.
    LogicalDriveStrings();
    volume = listed_.find(root);
    if (volume == listed_.end()) {
      faults_.Record({FaultKind::NoSuchDevice, root, "no block device is mounted there"}, -1);
      return nullptr;
    }
  }
  std::vector<VolumeChannel::Disk> disks;
  for (const std::string& name : sysfs_.DisksBeneath(volume->second.deviceName))
    disks.push_back({BlockSysfs::DevicePath(name), sysfs_.NumberOf(name)});
  if (disks.empty()) {
    faults_.Record(
        {FaultKind::NoSuchDevice, root, "no disk found beneath " + volume->second.deviceName}, -1);
    return nullptr;
  }
  return std::make_unique<VolumeChannel>(
      root, std::move(disks), [this](int position) { return PositionDevice(position); }, faults_,
      helper_ ? &*helper_ : nullptr);
}

std::optional<DeviceNumber> LinuxPlatform::PositionDevice(int position) const {
  if (position < 0 || static_cast<std::size_t>(position) >= drives_.size()) return std::nullopt;
  struct stat node {};
  if (::stat(drives_[position].c_str(), &node) != 0 || !S_ISBLK(node.st_mode)) return std::nullopt;
  return DeviceNumber{major(node.st_rdev), minor(node.st_rdev)};
}

std::vector<std::string> LinuxPlatform::LogicalDriveStrings() {
  std::vector<std::string> roots;
  listed_.clear();
  std::optional<std::vector<MountEntry>> mounts = ReadMountInfo(paths_.mountInfo);
  if (!mounts) {
    faults_.Record({FaultKind::IoError, paths_.mountInfo, "cannot be read"}, -1);
    return roots;
  }
  for (BlockVolume& volume : ListBlockVolumes(*mounts, sysfs_)) {
    roots.push_back(volume.mountPoint);
    // A root mounted twice over (a later mount hides an earlier one) is the device listed first,
    // as a search of the listing in order finds it.
    listed_.emplace(volume.mountPoint, std::move(volume));
  }
  return roots;
}

bool LinuxPlatform::DiskFreeSpace(const std::string& root, platform::FreeSpace& space) {
  return QueryFreeSpace(root, space);
}

std::string LinuxPlatform::DeviceTrouble() const {
  return faults_.DriveTrouble();
}

std::string LinuxPlatform::LastError() const {
  return faults_.Last() ? faults_.Last()->Text() : std::string();
}

}  // namespace dv::linuxdev

/*
 * Maps the engine's channel targets onto Linux devices. A drive position opens its path from the
 * drive list as an NVMe channel when the node is an nvme-class character device, and as an ATA
 * channel otherwise. A volume root is looked up among the volumes of the latest mount-table
 * listing, which is relisted once when the root is absent. It is then opened as a channel over the
 * disks beneath its block device. LogicalDriveStrings both returns the mounted roots and refills
 * the map that OpenVolume searches.
 */
#include "platform/linux/linux_platform.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>

#include "platform/linux/ata_channel.h"
#include "platform/linux/free_space.h"
#include "platform/linux/mountinfo.h"
#include "platform/linux/nvme_channel.h"
#include "platform/linux/volume_channel.h"

namespace dv::linuxdev {

using platform::ChannelTarget;
using platform::DeviceFault;
using platform::FaultKind;

LinuxPlatform::LinuxPlatform(std::vector<std::string> drives, SystemPaths paths,
                             std::optional<AtaHelper> helper)
    : drives_(std::move(drives)),
      paths_(std::move(paths)),
      sysfs_(paths_.sysfs),
      helper_(std::move(helper)) {}

platform::OpenedChannel LinuxPlatform::OpenChannel(const ChannelTarget& target) {
  switch (target.kind) {
    case ChannelTarget::Kind::PhysicalDrive: {
      // Without a single disk found there is nothing to try, and that itself is the reason.
      if (drives_.empty() && target.index == 0)
        return {nullptr,
                {FaultKind::NoSuchDevice, "drive list",
                 "no internal SATA or NVMe disk found in " + paths_.sysfs +
                     " (USB, removable and virtual disks are left out; --drives names others)"}};
      if (target.index < 0 || static_cast<std::size_t>(target.index) >= drives_.size() ||
          drives_[target.index].empty())
        return {nullptr,
                {FaultKind::NoDeviceListed, "drive position " + std::to_string(target.index),
                 "the drive list names no device there"}};
      return OpenDrive(drives_[target.index]);
    }
    case ChannelTarget::Kind::Volume:
      return OpenVolume(target.root);
    case ChannelTarget::Kind::SmartDriver:
    // These targets have no Linux counterpart and fall through to the refusal below.
    case ChannelTarget::Kind::Vwin32:
      break;
  }
  return {nullptr, {FaultKind::NoSuchDevice, target.Name(), "no such channel on Linux"}};
}

namespace {

// An NVMe controller is a character device of the kernel's nvme class; every disk the other
// protocol reaches is a block device.
bool IsNvmeControllerNode(const std::string& path, const std::string& sysfs) {
  struct stat node {};
  if (::stat(path.c_str(), &node) != 0 || !S_ISCHR(node.st_mode)) return false;
  std::error_code error;
  // Resolves the subsystem link of the node's device number, so a node numbered 243:0 checks
  // <sysfs>/dev/char/243:0/subsystem. A missing node, a block device or an unresolvable link all
  // count as not NVMe.
  const std::filesystem::path subsystem = std::filesystem::canonical(
      std::filesystem::path(sysfs) / "dev" / "char" /
          (std::to_string(major(node.st_rdev)) + ":" + std::to_string(minor(node.st_rdev))) /
          "subsystem",
      error);
  return !error && subsystem.filename() == "nvme";
}

}  // namespace

platform::OpenedChannel LinuxPlatform::OpenDrive(const std::string& path) {
  const AtaHelper* helper = helper_ ? &*helper_ : nullptr;
  if (IsNvmeControllerNode(path, paths_.sysfs)) {
    auto opened = NvmeChannel::Open(path, helper);
    if (auto* fault = std::get_if<DeviceFault>(&opened)) return {nullptr, std::move(*fault)};
    return {std::get<std::unique_ptr<NvmeChannel>>(std::move(opened)), {}};
  }
  // Every path not recognised as an NVMe controller, including one that cannot be stat'ed, goes to
  // the ATA channel, whose open then reports what is wrong with it.
  auto opened = AtaChannel::Open(path, helper);
  if (auto* fault = std::get_if<DeviceFault>(&opened)) return {nullptr, std::move(*fault)};
  return {std::get<std::unique_ptr<AtaChannel>>(std::move(opened)), {}};
}

platform::OpenedChannel LinuxPlatform::OpenVolume(const std::string& root) {
  auto volume = listed_.find(root);
  if (volume == listed_.end()) {
    // Not in the latest listing (or none was made): the mount table as it is now decides.
    LogicalDriveStrings();
    volume = listed_.find(root);
    if (volume == listed_.end() && !mountsRead_)
      return {nullptr, {FaultKind::IoError, paths_.mountInfo, "cannot be read"}};
    if (volume == listed_.end())
      return {nullptr, {FaultKind::NoSuchDevice, root, "no block device is mounted there"}};
  }
  std::vector<VolumeChannel::Disk> disks;
  for (const std::string& name : sysfs_.DisksBeneath(volume->second.deviceName))
    disks.push_back({BlockSysfs::DevicePath(name), sysfs_.NumberOf(name)});
  if (disks.empty())
    return {nullptr,
            {FaultKind::NoSuchDevice, root, "no disk found beneath " + volume->second.deviceName}};
  // The lambda captures this platform, so the volume channel must not outlive it.
  return {std::make_unique<VolumeChannel>(
              root, std::move(disks), [this](int position) { return PositionDevice(position); },
              helper_ ? &*helper_ : nullptr),
          {}};
}

std::optional<DeviceNumber> LinuxPlatform::PositionDevice(int position) const {
  if (position < 0 || static_cast<std::size_t>(position) >= drives_.size()) return std::nullopt;
  struct stat node {};
  if (::stat(drives_[position].c_str(), &node) != 0) return std::nullopt;
  if (S_ISBLK(node.st_mode)) return DeviceNumber{major(node.st_rdev), minor(node.st_rdev)};
  // A block node answers with its own number; a character node that is not an NVMe controller, or
  // a path that cannot be stat'ed, gives nothing.
  if (!IsNvmeControllerNode(drives_[position], paths_.sysfs)) return std::nullopt;
  // An NVMe controller: the disk of its volumes is its first namespace.
  return sysfs_.FirstNamespaceOf(std::filesystem::path(drives_[position]).filename().string());
}

std::vector<std::string> LinuxPlatform::LogicalDriveStrings() {
  std::vector<std::string> roots;
  // Cleared first, so an unmounted volume can no longer be found through a stale entry, and a
  // failed read leaves the map empty.
  listed_.clear();
  std::optional<std::vector<MountEntry>> mounts = ReadMountInfo(paths_.mountInfo);
  mountsRead_ = mounts.has_value();
  if (!mounts) return roots;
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

}  // namespace dv::linuxdev

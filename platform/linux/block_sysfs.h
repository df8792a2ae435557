// Finds block devices and the whole disks beneath them in a sysfs tree: a partition's parent
// disk, and the disks under device-mapper and md devices through their slaves. The tree's root
// is a parameter so that tests can build a fake one.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dv::linuxdev {

// A block device number, major:minor.
struct DeviceNumber {
  unsigned major = 0;
  unsigned minor = 0;
  auto operator<=>(const DeviceNumber&) const = default;
  std::string Text() const { return std::to_string(major) + ":" + std::to_string(minor); }
};

// "8:1" as sysfs and mountinfo write it; nothing for anything else.
std::optional<DeviceNumber> ParseDeviceNumber(std::string_view text);

class BlockSysfs {
 public:
  explicit BlockSysfs(std::string root = "/sys") : root_(std::move(root)) {}

  // The kernel name ("sda1", "dm-0") of the block device with this number.
  std::optional<std::string> NameOf(DeviceNumber number) const;
  // The number of the block device with this kernel name.
  std::optional<DeviceNumber> NumberOf(const std::string& name) const;
  // The whole disks beneath a block device, sorted by name without repeats: the parent of a
  // partition, the disks beneath every slave of a stacked device (dm, md), else the device
  // itself. Empty when the name is not a block device.
  std::vector<std::string> DisksBeneath(const std::string& name) const;

  // The device node of a kernel name: "sda" is /dev/sda; "cciss!c0d0" is /dev/cciss/c0d0.
  static std::string DevicePath(const std::string& name);

  // The NVMe controller ("nvme0") of a namespace block device ("nvme0n1"): the device itself,
  // or the first controller of its subsystem (native multipath).
  std::optional<std::string> NvmeControllerOf(const std::string& namespaceName) const;
  // The number of the first namespace block device of an NVMe controller ("nvme0").
  std::optional<DeviceNumber> FirstNamespaceOf(const std::string& controller) const;

 private:
  void CollectDisks(const std::string& name, int depth, std::vector<std::string>& disks) const;
  std::string root_;
};

}  // namespace dv::linuxdev

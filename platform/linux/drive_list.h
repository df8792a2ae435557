// The drive list: which device stands at each of the four drive positions. Without --drives the
// positions hold the machine's first four internal disks that can answer health queries, found in
// sysfs: SCSI disks on a libata port (SATA, PATA) and NVMe controllers with a namespace, ordered by
// their physical path (PCI address, then port or controller), so that the order survives reboots
// and changing device letters. USB-attached, removable, virtual and optical devices are left out.
#pragma once

#include <string>
#include <vector>

namespace dv::linuxdev {

inline constexpr std::size_t MAX_LISTED_DRIVES = 4;

// A drive found in sysfs: its device node and its physical path below the sysfs root.
struct FoundDrive {
  std::string device;  // /dev/sda, /dev/nvme0
  std::string path;    // devices/pci0000:00/0000:00:1f.2/ata1/host0/…/block/sda
};

// Every drive found in the sysfs tree at `sysfs`, in physical order.
std::vector<FoundDrive> FindDrives(const std::string& sysfs = "/sys");

// The device nodes of the first four drives FindDrives finds.
std::vector<std::string> DefaultDriveList(const std::string& sysfs = "/sys");

// Whether physical path `a` comes before `b`: component by component, numbers within a component
// compared as numbers (ata2 before ata10), PCI addresses as the fixed-width hex they are.
bool PhysicalPathBefore(const std::string& a, const std::string& b);

// A device named by the user (--drives) as the platform takes it: a link such as
// /dev/disk/by-id/… resolved, an NVMe namespace (/dev/nvme0n1) replaced by its controller
// (/dev/nvme0). Left as given where it does not resolve, so that its fault names it.
std::string ResolveDriveArgument(const std::string& device, const std::string& sysfs = "/sys");
std::vector<std::string> ResolveDriveList(const std::vector<std::string>& devices,
                                          const std::string& sysfs = "/sys");

}  // namespace dv::linuxdev

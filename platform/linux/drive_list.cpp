/*
 * Lists the internal drives a health monitor can query, from a sysfs tree. It takes `sd*` block
 * devices that lie below an `ataN` port and `nvmeN` controllers that have a namespace. It drops
 * removable disks and any whose resolved path passes through `usbN`, `virtioN` or `virtual`. It
 * sorts what remains by physical path, comparing digit runs by value and PCI addresses as text.
 * Separately, device names the user gives are resolved through links, and an NVMe namespace is
 * mapped to its controller through `BlockSysfs`.
 */
#include "platform/linux/drive_list.h"

#include "platform/linux/block_sysfs.h"

#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

namespace dv::linuxdev {
namespace fs = std::filesystem;
namespace {

// All four patterns are used with `regex_match`, so each must match the whole component: "ata1"
// matches and "ata1.00" does not.
const std::regex kAtaPort("ata[0-9]+");
const std::regex kNvmeController("nvme[0-9]+");
// Takes "nvme0n1" and "nvme0c1n1"; a bare controller "nvme0" does not match.
const std::regex kNvmeNamespace("nvme[0-9]+(c[0-9]+)?n[0-9]+");
const std::regex kPciAddress("[0-9a-f]{4}:[0-9a-f]{2}:[0-9a-f]{2}\\.[0-7]");

// Iterating a `std::filesystem` path yields the root "/" as its own element and an empty last
// element after a trailing slash; both are dropped. So "/devices/pci0000:00/" gives the two parts
// "devices" and "pci0000:00".
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  for (const fs::path& part : fs::path(path))
    if (!part.empty() && part != "/") parts.push_back(part.string());
  return parts;
}

// A path that runs through a USB bus, a virtio device or the kernel's virtual devices: not an
// internal disk whose health can be asked.
bool ThroughExcludedBus(const std::vector<std::string>& parts) {
  static const std::regex usb("usb[0-9]+"), virtio("virtio[0-9]+");
  for (const std::string& part : parts)
    if (part == "virtual" || std::regex_match(part, usb) || std::regex_match(part, virtio))
      return true;
  return false;
}

// The path of a sysfs entry below the root, its links resolved; empty when it does not resolve.
std::string PhysicalPath(const fs::path& root, const fs::path& entry) {
  std::error_code error;
  // Both sides are canonicalised so that the relative path is taken between resolved forms. For
  // example, with root "/sys", the link "/sys/block/sda" becomes "devices/pci0000:00/…/block/sda".
  const fs::path real = fs::canonical(entry, error);
  if (error) return {};
  const fs::path base = fs::canonical(root, error);
  if (error) return {};
  return real.lexically_relative(base).string();
}

// A missing or unreadable file gives an empty string, not an error.
std::string ReadLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// One piece of a path component: a run of digits or of anything else.
int ComparePieces(const std::string& a, const std::string& b) {
  // Digit runs compare by value. For "ata2" against "ata10", the letters are equal, then "2" is
  // shorter than "10", so the result is -1. After leading zeros are stripped, "07" and "7" compare
  // equal and the scan goes on.
  std::size_t i = 0, j = 0;
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      std::size_t ie = i, je = j;
      while (ie < a.size() && isDigit(a[ie])) ++ie;
      while (je < b.size() && isDigit(b[je])) ++je;
      // Without leading zeros the longer number is the larger; equal lengths compare as text.
      std::string_view x(a.data() + i, ie - i), y(b.data() + j, je - j);
      while (x.size() > 1 && x.front() == '0') x.remove_prefix(1);
      while (y.size() > 1 && y.front() == '0') y.remove_prefix(1);
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      if (int c = x.compare(y)) return c < 0 ? -1 : 1;
      i = ie;
      j = je;
    } else {
      if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
      ++i;
      ++j;
    }
  }
  // When one string is a prefix of the other, the shorter sorts first, so "sd" comes before "sda".
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

// Piecewise comparison would put "0000:00:0a.0" before "0000:00:09.0", because its run "0" is less
// than "09" (which strips to "9"). Plain text comparison orders "09" before "0a", as the hex
// values do.
int CompareComponents(const std::string& a, const std::string& b) {
  // PCI addresses are fixed-width hex, where "0a" follows "09": their text order is theirs.
  if (std::regex_match(a, kPciAddress) && std::regex_match(b, kPciAddress))
    return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
  return ComparePieces(a, b);
}

bool HasNamespace(const fs::path& controller) {
  std::error_code error;
  // The `error_code` overload gives an empty iteration for a missing or unreadable directory, so
  // the answer is then false.
  for (const fs::directory_entry& child : fs::directory_iterator(controller, error))
    if (std::regex_match(child.path().filename().string(), kNvmeNamespace)) return true;
  return false;
}

}  // namespace

bool PhysicalPathBefore(const std::string& a, const std::string& b) {
  const std::vector<std::string> x = Components(a), y = Components(b);
  // The first differing component decides. If one path is a prefix of the other, the shorter sorts
  // first.
  for (std::size_t i = 0; i < x.size() && i < y.size(); ++i)
    if (int c = CompareComponents(x[i], y[i])) return c < 0;
  return x.size() < y.size();
}

std::vector<FoundDrive> FindDrives(const std::string& sysfs) {
  const fs::path root(sysfs);
  std::vector<FoundDrive> found;
  // One `error_code` serves both loops: a missing "block" or "class/nvme" directory just yields no
  // entries.
  std::error_code error;
  // Disks on a libata port.
  for (const fs::directory_entry& entry : fs::directory_iterator(root / "block", error)) {
    const std::string name = entry.path().filename().string();
    // `rfind` at position 0 is a starts-with test.
    if (name.rfind("sd", 0) != 0) continue;  // loop, ram, zram, dm-, md, sr, nvme: not these
    // Only the exact text "1" excludes; a missing "removable" file reads as empty and the disk is
    // kept.
    if (ReadLine(entry.path() / "removable") == "1") continue;
    const std::string path = PhysicalPath(root, entry.path());
    const std::vector<std::string> parts = Components(path);
    // The empty-path test is needed because an empty path has no components, so the bus check
    // alone would pass it.
    if (path.empty() || ThroughExcludedBus(parts)) continue;
    // An `sd` disk reached through no `ataN` port, such as one on some other SCSI host, is
    // skipped.
    if (std::none_of(parts.begin(), parts.end(),
                     [](const std::string& part) { return std::regex_match(part, kAtaPort); }))
      continue;
    found.push_back({"/dev/" + name, path});
  }
  // NVMe controllers with a namespace: one position per controller.
  for (const fs::directory_entry& entry : fs::directory_iterator(root / "class" / "nvme", error)) {
    const std::string name = entry.path().filename().string();
    if (!std::regex_match(name, kNvmeController)) continue;
    const std::string path = PhysicalPath(root, entry.path());
    if (path.empty() || ThroughExcludedBus(Components(path))) continue;
    // `path` is relative to the canonical root, so joining it to `root` reaches the controller's
    // own directory, where namespace entries such as "nvme0n1" appear.
    if (!HasNamespace(root / path)) continue;
    found.push_back({"/dev/" + name, path});
  }
  std::sort(found.begin(), found.end(), [](const FoundDrive& a, const FoundDrive& b) {
    return PhysicalPathBefore(a.path, b.path);
  });
  return found;
}

std::vector<std::string> DefaultDriveList(const std::string& sysfs) {
  std::vector<std::string> drives;
  for (const FoundDrive& drive : FindDrives(sysfs)) {
    // Stops at `MAX_LISTED_DRIVES` (4); when fewer drives are found, the list is simply shorter.
    if (drives.size() == MAX_LISTED_DRIVES) break;
    drives.push_back(drive.device);
  }
  return drives;
}

std::string ResolveDriveArgument(const std::string& device, const std::string& sysfs) {
  if (device.empty()) return device;
  // `realpath` allocates the result, which the `unique_ptr` frees. A path that does not resolve
  // yields null, and the argument is returned as given.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(device.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return device;
  const std::string real = resolved.get();
  const std::string name = fs::path(real).filename().string();
  // Only a namespace is mapped. For example, "/dev/disk/by-id/…" resolving to "/dev/sda" returns
  // "/dev/sda".
  if (!std::regex_match(name, kNvmeNamespace)) return real;
  const std::optional<std::string> controller = BlockSysfs(sysfs).NvmeControllerOf(name);
  // When `BlockSysfs` finds no controller, the resolved namespace path is kept.
  return controller ? "/dev/" + *controller : real;
}

std::vector<std::string> ResolveDriveList(const std::vector<std::string>& devices,
                                          const std::string& sysfs) {
  std::vector<std::string> resolved;
  // One output for each input, in the same order, with failures passed through unchanged.
  for (const std::string& device : devices) resolved.push_back(ResolveDriveArgument(device, sysfs));
  return resolved;
}

}  // namespace dv::linuxdev

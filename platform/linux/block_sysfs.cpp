/*
 * Answers questions about block devices by reading a sysfs tree under root_. Kernel names and
 * major:minor numbers map both ways: through the dev/block links in one direction and the
 * class/block/NAME/dev files in the other. DisksBeneath reaches whole disks by following a
 * partition up to its parent disk and a stacked device down through its slaves. It recurses
 * through CollectDisks under a depth limit. The NVMe helpers recognise controller and namespace
 * names by their pattern and find a namespace's controller through its device link.
 */
#include "platform/linux/block_sysfs.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>

namespace dv::linuxdev {
namespace fs = std::filesystem;
namespace {

// Stacks deeper than this are taken as a broken tree rather than followed forever.
constexpr int MAX_STACK_DEPTH = 16;

// Succeeds only when the whole text is digits that fit in unsigned: "12a", "-1" and an overflowing
// value all fail.
bool ParseUnsigned(std::string_view text, unsigned& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

std::optional<DeviceNumber> ParseDeviceNumber(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  // Splits at the first colon, so "8:1:2" leaves "1:2" as the minor, and that fails.
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  DeviceNumber number;
  if (!ParseUnsigned(text.substr(0, colon), number.major) ||
      !ParseUnsigned(text.substr(colon + 1), number.minor))
    return std::nullopt;
  return number;
}

std::optional<std::string> BlockSysfs::NameOf(DeviceNumber number) const {
  std::error_code error;
  // dev/block/MAJ:MIN is a link into the device's own directory, so the last component of its
  // resolved path is the kernel name, for example 8:1 to sda1.
  fs::path device = fs::canonical(fs::path(root_) / "dev" / "block" / number.Text(), error);
  if (error) return std::nullopt;
  return device.filename().string();
}

std::optional<DeviceNumber> BlockSysfs::NumberOf(const std::string& name) const {
  // The name becomes a path component, so a slash, "." or ".." is refused before it could lead
  // outside class/block.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    return std::nullopt;
  std::ifstream file(fs::path(root_) / "class" / "block" / name / "dev");
  std::string text;
  if (!std::getline(file, text)) return std::nullopt;
  return ParseDeviceNumber(text);
}

std::vector<std::string> BlockSysfs::DisksBeneath(const std::string& name) const {
  std::vector<std::string> disks;
  CollectDisks(name, 0, disks);
  // Two slaves on one disk, such as two partitions of it under one dm device, give the same name
  // twice; sorting and then unique removes the repeats.
  std::sort(disks.begin(), disks.end());
  disks.erase(std::unique(disks.begin(), disks.end()), disks.end());
  return disks;
}

void BlockSysfs::CollectDisks(const std::string& name, int depth,
                              std::vector<std::string>& disks) const {
  // Testing NumberOf first means that a name which is not a block device, or a walk deeper than
  // MAX_STACK_DEPTH levels, simply adds nothing.
  if (depth > MAX_STACK_DEPTH || !NumberOf(name)) return;
  std::error_code error;
  fs::path device = fs::canonical(fs::path(root_) / "class" / "block" / name, error);
  if (error) return;
  // A partition's directory sits inside its disk's directory.
  if (fs::exists(device / "partition", error)) {
    CollectDisks(device.parent_path().filename().string(), depth + 1, disks);
    return;
  }
  std::vector<std::string> slaves;
  // A missing slaves directory sets error and yields no entries, so the device then counts as a
  // whole disk.
  for (const fs::directory_entry& slave : fs::directory_iterator(device / "slaves", error))
    slaves.push_back(slave.path().filename().string());
  if (slaves.empty()) {
    disks.push_back(name);
    return;
  }
  for (const std::string& slave : slaves) CollectDisks(slave, depth + 1, disks);
}

namespace {

bool IsNvmeController(const std::string& name) {
  // Accepts "nvme" followed by one or more digits and nothing else: "nvme0" passes, while "nvme"
  // and "nvme0n1" do not.
  if (name.size() <= 4 || name.compare(0, 4, "nvme") != 0) return false;
  return name.find_first_not_of("0123456789", 4) == std::string::npos;
}

// "nvme0n1", and not a partition ("nvme0n1p1") or a path device ("nvme0c0n1").
bool IsNvmeNamespace(const std::string& name) {
  // Searching from index 4 skips the n of "nvme". For "nvme0n1" it finds index 5; "nvme0" is a
  // controller and "1" is all digits. "nvme0n1p1" fails on the p. "nvme0c0n1" fails because
  // "nvme0c0" is not a controller.
  const std::size_t n = name.find('n', 4);
  return n != std::string::npos && IsNvmeController(name.substr(0, n)) && n + 1 < name.size() &&
         name.find_first_not_of("0123456789", n + 1) == std::string::npos;
}

// Numbers within names compare as numbers: nvme2 before nvme10.
bool NameBefore(const std::string& a, const std::string& b) {
  // Shorter names come first, then the rest compare as text. For names that differ only in one
  // number, this orders them by that number.
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

}  // namespace

std::optional<std::string> BlockSysfs::NvmeControllerOf(const std::string& namespaceName) const {
  if (!IsNvmeNamespace(namespaceName)) return std::nullopt;
  std::error_code error;
  const fs::path device =
      fs::canonical(fs::path(root_) / "class" / "block" / namespaceName / "device", error);
  if (error) return std::nullopt;
  // Without native multipath, the device link resolves to the controller itself. Otherwise it
  // resolves to a subsystem whose children include controllers, and the lowest-named controller is
  // taken.
  const std::string parent = device.filename().string();
  if (IsNvmeController(parent)) return parent;
  std::optional<std::string> first;
  for (const fs::directory_entry& child : fs::directory_iterator(device, error)) {
    const std::string name = child.path().filename().string();
    if (IsNvmeController(name) && (!first || NameBefore(name, *first))) first = name;
  }
  return first;
}

std::optional<DeviceNumber> BlockSysfs::FirstNamespaceOf(const std::string& controller) const {
  std::error_code error;
  std::optional<std::string> first;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(fs::path(root_) / "class" / "block", error)) {
    const std::string name = entry.path().filename().string();
    // Every block device is tested, so a controller with nvme0n1 and nvme0n2 yields nvme0n1. Names
    // that are not namespaces give nothing, which never equals the controller.
    if (NvmeControllerOf(name) == controller && (!first || NameBefore(name, *first))) first = name;
  }
  if (!first) return std::nullopt;
  return NumberOf(*first);
}

std::string BlockSysfs::DevicePath(const std::string& name) {
  std::string path = "/dev/" + name;
  // Sysfs writes a / inside a kernel name as !, so this substitution restores nested device node
  // paths.
  std::replace(path.begin(), path.end(), '!', '/');
  return path;
}

}  // namespace dv::linuxdev

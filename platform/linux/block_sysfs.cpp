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

bool ParseUnsigned(std::string_view text, unsigned& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

std::optional<DeviceNumber> ParseDeviceNumber(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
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
  fs::path device = fs::canonical(fs::path(root_) / "dev" / "block" / number.Text(), error);
  if (error) return std::nullopt;
  return device.filename().string();
}

std::optional<DeviceNumber> BlockSysfs::NumberOf(const std::string& name) const {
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
  std::sort(disks.begin(), disks.end());
  disks.erase(std::unique(disks.begin(), disks.end()), disks.end());
  return disks;
}

void BlockSysfs::CollectDisks(const std::string& name, int depth,
                              std::vector<std::string>& disks) const {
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
  for (const fs::directory_entry& slave : fs::directory_iterator(device / "slaves", error))
    slaves.push_back(slave.path().filename().string());
  if (slaves.empty()) {
    disks.push_back(name);
    return;
  }
  for (const std::string& slave : slaves) CollectDisks(slave, depth + 1, disks);
}

std::string BlockSysfs::DevicePath(const std::string& name) {
  std::string path = "/dev/" + name;
  std::replace(path.begin(), path.end(), '!', '/');
  return path;
}

}  // namespace dv::linuxdev

// Reads the kernel's table of mounts (/proc/self/mountinfo) into plain records.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/block_sysfs.h"

namespace dv::linuxdev {

struct MountEntry {
  int mountId = 0;
  int parentId = 0;
  DeviceNumber device;     // st_dev of the filesystem (anonymous 0:N for btrfs, tmpfs, …)
  std::string root;        // the directory of the filesystem mounted here
  std::string mountPoint;  // unescaped: "\040" is a blank
  std::string fsType;
  std::string source;  // "/dev/sda1", "tmpfs", …; unescaped
};

// Parses mountinfo text, line by line, in order. Lines that do not have the kernel's shape are
// left out rather than guessed at.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// Reads and parses a mountinfo file; nothing when it cannot be read.
std::optional<std::vector<MountEntry>> ReadMountInfo(const std::string& path);

// Undoes the kernel's octal escapes (\040 blank, \011 tab, \012 newline, \134 backslash).
std::string UnescapeMountField(std::string_view field);

}  // namespace dv::linuxdev

// Reading the kernel's mount table: fields, optional tags, escaped names and damaged lines.
#include <gtest/gtest.h>

#include "platform/linux/mountinfo.h"

namespace dv::linuxdev {
namespace {

TEST(MountInfo, ReadsEachMountWithItsDeviceTypeAndSource) {
  const char* text =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
      "23 22 0:21 / /proc rw,nosuid - proc proc rw\n"
      "24 22 8:17 /export /srv/my\\040files\\011tab rw master:2 shared:7 propagate_from:1 - xfs "
      "/dev/disk/by-label/a\\134b rw\n"
      "25 22 259:3 / /mnt/no\\0tag rw - ext4 /dev/nvme0n1p3 rw\n";
  std::vector<MountEntry> mounts = ParseMountInfo(text);
  ASSERT_EQ(mounts.size(), 4u);
  EXPECT_EQ(mounts[0].mountId, 22);
  EXPECT_EQ(mounts[0].parentId, 1);
  EXPECT_EQ(mounts[0].device, (DeviceNumber{8, 1}));
  EXPECT_EQ(mounts[0].mountPoint, "/");
  EXPECT_EQ(mounts[0].fsType, "ext4");
  EXPECT_EQ(mounts[0].source, "/dev/sda1");
  EXPECT_EQ(mounts[1].fsType, "proc");
  EXPECT_EQ(mounts[1].device, (DeviceNumber{0, 21}));
  // Any number of optional fields before the separator; escapes in names undone.
  EXPECT_EQ(mounts[2].root, "/export");
  EXPECT_EQ(mounts[2].mountPoint, "/srv/my files\ttab");
  EXPECT_EQ(mounts[2].fsType, "xfs");
  EXPECT_EQ(mounts[2].source, "/dev/disk/by-label/a\\b");
  // A backslash that does not start three octal digits is kept as it is.
  EXPECT_EQ(mounts[3].mountPoint, "/mnt/no\\0tag");
  EXPECT_EQ(mounts[3].device, (DeviceNumber{259, 3}));
}

TEST(MountInfo, LeavesOutLinesWithoutTheKernelsShape) {
  const char* text =
      "\n"
      "garbage\n"
      "30 1 8:1 / /a rw shared:1 ext4 /dev/sda1 rw\n"  // no separator
      "31 1 8:1 / /b rw -\n"                           // nothing after the separator
      "32 1 8:1 / /c rw - ext4\n"                      // no source
      "x 1 8:1 / /d rw - ext4 /dev/sda1 rw\n"          // mount id not a number
      "34 1 8-1 / /e rw - ext4 /dev/sda1 rw\n"         // device not major:minor
      "35 1 8:2 / /kept rw - ext4 /dev/sda2 rw";       // last line without a newline
  std::vector<MountEntry> mounts = ParseMountInfo(text);
  ASSERT_EQ(mounts.size(), 1u);
  EXPECT_EQ(mounts[0].mountPoint, "/kept");
}

TEST(MountInfo, AnEmptySourceKeepsTheFieldsAfterItInPlace) {
  // Older kernels write an empty source as nothing between two blanks.
  std::vector<MountEntry> mounts = ParseMountInfo("40 1 0:50 / /x rw - fuse.sshfs  rw,user_id=0\n");
  ASSERT_EQ(mounts.size(), 1u);
  EXPECT_EQ(mounts[0].fsType, "fuse.sshfs");
  EXPECT_EQ(mounts[0].source, "");
}

TEST(MountInfo, UndoesOctalEscapes) {
  const std::pair<const char*, const char*> cases[] = {
      {"/media/usb\\040stick", "/media/usb stick"},
      {"\\134\\134", "\\\\"},
      {"a\\012b", "a\nb"},
      {"trailing\\04", "trailing\\04"},
      {"\\08", "\\08"},
      {"\\777", "\\777"},  // beyond one byte: not an escape the kernel writes
      {"plain", "plain"},
  };
  for (const auto& [escaped, plain] : cases)
    EXPECT_EQ(UnescapeMountField(escaped), plain) << escaped;
}

TEST(MountInfo, ReadingAMissingFileGivesNothing) {
  EXPECT_FALSE(ReadMountInfo("/nonexistent/mountinfo").has_value());
  std::optional<std::vector<MountEntry>> own = ReadMountInfo("/proc/self/mountinfo");
  ASSERT_TRUE(own.has_value());
  EXPECT_FALSE(own->empty());
}

}  // namespace
}  // namespace dv::linuxdev

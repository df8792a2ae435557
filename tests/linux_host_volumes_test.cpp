// The Linux volume list and free-space figures on this machine, checked against findmnt and df,
// and (as root) a loop-mounted partitioned image traced to its disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/ata_commands.h"
#include "platform/linux/block_sysfs.h"
#include "platform/linux/linux_platform.h"
#include "support/sim_fixture.h"

namespace dv::linuxdev {
namespace {

using Names = std::vector<std::string>;

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs a shell command; its standard output, or nothing when it fails.
std::optional<std::string> Run(const std::string& command) {
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string output;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  return pclose(pipe) == 0 ? std::optional(output) : std::nullopt;
}

// The block-device mounts as findmnt (libmount) reads them: one per device, first mount first.
// A mount counts when its device number is a block device, or its source is a block device node.
std::optional<Names> FindmntVolumes() {
  std::optional<std::string> text = Run("findmnt -J -l -o TARGET,SOURCE,MAJ:MIN");
  if (!text) return std::nullopt;
  Names targets;
  std::vector<std::string> seen;
  nlohmann::json table = nlohmann::json::parse(*text);
  for (const auto& fs : table.at("filesystems")) {
    std::string device = fs.at("maj:min").get<std::string>();
    if (!std::filesystem::exists("/sys/dev/block/" + device)) {
      std::string source = fs.at("source").is_string() ? fs.at("source").get<std::string>() : "";
      source = source.substr(0, source.find('['));  // btrfs adds "[/subvolume]"
      struct stat node {};
      if (source.rfind("/dev/", 0) != 0 || stat(source.c_str(), &node) != 0 ||
          !S_ISBLK(node.st_mode))
        continue;
      device = std::to_string(major(node.st_rdev)) + ":" + std::to_string(minor(node.st_rdev));
    }
    if (std::find(seen.begin(), seen.end(), device) != seen.end()) continue;
    seen.push_back(device);
    targets.push_back(fs.at("target").get<std::string>());
  }
  return targets;
}

// df's size and free bytes (size minus used: the free blocks including the reserved ones).
std::optional<platform::FreeSpace> DfFigures(const std::string& mountPoint) {
  std::optional<std::string> text = Run("df -B1 --output=size,used " + Quote(mountPoint));
  if (!text) return std::nullopt;
  std::size_t lineEnd = text->find('\n');
  unsigned long long size = 0, used = 0;
  if (lineEnd == std::string::npos ||
      std::sscanf(text->c_str() + lineEnd + 1, "%llu %llu", &size, &used) != 2)
    return std::nullopt;
  return platform::FreeSpace{size, size - used};
}

bool StillListed(LinuxPlatform& platform, const std::string& root) {
  Names roots = platform.LogicalDriveStrings();
  return std::find(roots.begin(), roots.end(), root) != roots.end();
}

TEST(HostVolumes, TheVolumeListMatchesFindmnt) {
  LinuxPlatform platform;
  // Other programs (and tests running beside this one) may mount or unmount meanwhile: only a
  // table that held still while findmnt read it counts.
  Names listed;
  std::optional<Names> expected;
  for (int attempt = 0; attempt < 5; ++attempt) {
    listed = platform.LogicalDriveStrings();
    expected = FindmntVolumes();
    ASSERT_TRUE(expected) << "findmnt failed";
    if (listed == *expected && platform.LogicalDriveStrings() == listed) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_EQ(listed, *expected);
}

TEST(HostVolumes, FreeSpaceMatchesDf) {
  LinuxPlatform platform;
  Names roots = platform.LogicalDriveStrings();
  ASSERT_FALSE(roots.empty()) << "no volume to compare";
  for (const std::string& root : roots) {
    bool matched = false;
    for (int attempt = 0; attempt < 5 && !matched; ++attempt) {
      platform::FreeSpace first, second;
      bool ours = platform.DiskFreeSpace(root, first);
      std::optional<platform::FreeSpace> df = DfFigures(root);
      ours = platform.DiskFreeSpace(root, second) && ours;
      if ((!ours || !df) && !StillListed(platform, root)) break;  // unmounted meanwhile
      ASSERT_TRUE(ours) << "statvfs failed on " << root;
      ASSERT_TRUE(df) << "df failed on " << root;
      EXPECT_EQ(first.totalBytes, df->totalBytes) << root;
      // A busy filesystem changes between the calls: df's figure must lie between ours.
      matched = std::min(first.totalFreeBytes, second.totalFreeBytes) <= df->totalFreeBytes &&
                df->totalFreeBytes <= std::max(first.totalFreeBytes, second.totalFreeBytes);
      if (!matched && !StillListed(platform, root)) matched = true;
    }
    EXPECT_TRUE(matched) << "free space of " << root << " never agreed with df";
  }
  platform::FreeSpace none;
  EXPECT_FALSE(platform.DiskFreeSpace("/nonexistent/volume", none));
}

// A loop device holding a partitioned image with a filesystem on partition 2, mounted on a
// directory whose name has a blank; everything undone at the end.
class LoopMount {
 public:
  explicit LoopMount(const test::TempDir& dir)
      : image_(dir.File("disk.img")), mountPoint_(dir.File("mnt with blank")) {
    problem_ = SetUp();
  }
  ~LoopMount() {
    if (mounted_) Run("umount " + Quote(mountPoint_));
    if (!loop_.empty()) Run("losetup -d " + Quote(loop_));
  }
  const std::string& problem() const { return problem_; }
  const std::string& loop() const { return loop_; }
  const std::string& partition() const { return partition_; }
  const std::string& mountPoint() const { return mountPoint_; }

 private:
  // Empty when everything is in place, else what could not be done.
  std::string SetUp() {
    std::filesystem::create_directory(mountPoint_);
    if (!Run("truncate -s 48M " + Quote(image_)) ||
        !Run("printf 'label: dos\\nstart=2048, size=20480, type=83\\nstart=22528, type=83\\n' | "
             "sfdisk -q " +
             Quote(image_)))
      return "cannot write the partition table (sfdisk)";
    std::optional<std::string> loop = Run("losetup -f --show -P " + Quote(image_));
    if (!loop) return "cannot attach a loop device";
    loop_ = loop->substr(0, loop->find('\n'));
    partition_ = loop_ + "p2";
    // Partitions of a loop device may show up late, or only once asked for.
    for (int i = 0; i < 50 && !std::filesystem::exists(partition_); ++i) {
      Run("partx -u " + Quote(loop_));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!std::filesystem::exists(partition_)) return "the loop device shows no partitions";
    if (!Run("mkfs.ext4 -q " + Quote(partition_)) ||
        !Run("mount " + Quote(partition_) + " " + Quote(mountPoint_)))
      return "cannot make or mount the filesystem";
    mounted_ = true;
    return {};
  }
  std::string image_, mountPoint_, loop_, partition_, problem_;
  bool mounted_ = false;
};

TEST(HostVolumes, ALoopMountedPartitionIsTracedToItsDisk) {
  if (geteuid() != 0) GTEST_SKIP() << "making loop devices needs root";
  if (!std::filesystem::exists("/dev/loop-control")) GTEST_SKIP() << "no loop device support";
  test::TempDir dir;
  LoopMount mount(dir);
  ASSERT_EQ(mount.problem(), "");

  LinuxPlatform platform;
  Names roots = platform.LogicalDriveStrings();
  EXPECT_NE(std::find(roots.begin(), roots.end(), mount.mountPoint()), roots.end())
      << mount.mountPoint() << " is not listed";

  std::string loopName = std::filesystem::path(mount.loop()).filename();
  std::string partitionName = std::filesystem::path(mount.partition()).filename();
  EXPECT_EQ(BlockSysfs().DisksBeneath(partitionName), Names{loopName});

  platform::FreeSpace space;
  ASSERT_TRUE(platform.DiskFreeSpace(mount.mountPoint(), space));
  std::optional<platform::FreeSpace> df = DfFigures(mount.mountPoint());
  ASSERT_TRUE(df);
  EXPECT_EQ(space.totalBytes, df->totalBytes);
  EXPECT_EQ(space.totalFreeBytes, df->totalFreeBytes);

  // IDENTIFY through the volume reaches the loop disk, which takes no ATA commands.
  platform::OpenedChannel opened =
      platform.OpenChannel(platform::ChannelTarget::Volume(mount.mountPoint()));
  ASSERT_TRUE(opened) << opened.fault.Text();
  Sector sector;
  platform::AtaRegisters returned;
  std::optional<platform::DeviceFault> fault =
      opened.channel->Ata(IdentifyCommand(0, true), sector, returned);
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->kind, platform::FaultKind::NotThisProtocol) << fault->Text();
  EXPECT_EQ(fault->device, mount.loop());
}

TEST(HostVolumes, DrivesThatCannotBeOpenedSayWhy) {
  using platform::ChannelTarget;
  LinuxPlatform missing({"/dev/nonexistent-disk"});
  platform::OpenedChannel none = missing.OpenChannel(ChannelTarget::PhysicalDrive(0));
  EXPECT_FALSE(none);
  EXPECT_EQ(none.fault.Text(), "/dev/nonexistent-disk: no such device");

  if (geteuid() != 0) GTEST_SKIP() << "the refused open is shown by dropping root";
  // A user without access to the disk device: the open is refused, as for a desktop user.
  int status = 0;
  pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    LinuxPlatform platform({"/dev/loop-control"});
    platform::OpenedChannel opened = platform.OpenChannel(ChannelTarget::PhysicalDrive(0));
    bool refused = !opened && opened.fault.kind == platform::FaultKind::PermissionRefused;
    _exit(refused ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "opening as an unprivileged user was not reported as permission refused";
}

}  // namespace
}  // namespace dv::linuxdev

// Tracing volumes to the disks beneath them on a fake sysfs tree: partitions, md and
// device-mapper stacks, loop devices; and which mounts the engine sees as volumes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/linux/block_sysfs.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/volume_channel.h"
#include "platform/linux/volume_list.h"
#include "support/sim_fixture.h"

namespace dv::linuxdev {
namespace {
namespace fs = std::filesystem;

// A sysfs tree as the kernel lays it out: device directories under devices/, and the links
// class/block/NAME and dev/block/MAJ:MIN pointing at them.
class FakeSysfs {
 public:
  FakeSysfs() {
    // Two SATA disks with partitions.
    Disk("pci0000:00/ata1/host0/block", "sda", "8:0");
    Partition("sda", "sda1", "8:1");
    Partition("sda", "sda2", "8:2");
    Disk("pci0000:00/ata2/host1/block", "sdb", "8:16");
    Partition("sdb", "sdb1", "8:17");
    // A mirror of sda1 and sdb1, partitioned.
    Disk("virtual/block", "md0", "9:0", {"sda1", "sdb1"});
    Partition("md0", "md0p1", "259:0");
    // LVM on sda2, and an encrypted volume on top of that.
    Disk("virtual/block", "dm-0", "253:0", {"sda2"});
    Disk("virtual/block", "dm-1", "253:1", {"dm-0"});
    // A loop device with a partitioned image, and a controller whose names hold a slash.
    Disk("virtual/block", "loop0", "7:0");
    Partition("loop0", "loop0p2", "259:1");
    Disk("pci0000:00/cciss0/block", "cciss!c0d0", "104:0");
    Partition("cciss!c0d0", "cciss!c0d0p1", "104:1");
    // A broken stack that names itself.
    Disk("virtual/block", "dm-9", "253:9", {"dm-9"});
  }
  const std::string& root() const { return dir_.path(); }

 private:
  void Disk(const std::string& parent, const std::string& name, const std::string& number,
            const std::vector<std::string>& slaves = {}) {
    fs::path device = fs::path("devices") / parent / name;
    Place(device, name, number);
    fs::create_directories(Root() / device / "slaves");
    for (const std::string& slave : slaves)
      fs::create_directory_symlink("../../../../../class/block/" + slave,
                                   Root() / device / "slaves" / slave);
  }
  void Partition(const std::string& disk, const std::string& name, const std::string& number) {
    fs::path device = fs::relative(fs::canonical(Root() / "class/block" / disk), Root()) / name;
    Place(device, name, number);
    std::ofstream(Root() / device / "partition") << "1\n";
  }
  void Place(const fs::path& device, const std::string& name, const std::string& number) {
    fs::create_directories(Root() / device);
    std::ofstream(Root() / device / "dev") << number << "\n";
    fs::create_directories(Root() / "class/block");
    fs::create_directories(Root() / "dev/block");
    fs::create_directory_symlink("../.." / device, Root() / "class/block" / name);
    fs::create_directory_symlink("../.." / device, Root() / "dev/block" / number);
  }
  fs::path Root() const { return dir_.path(); }
  test::TempDir dir_;
};

using Names = std::vector<std::string>;

TEST(BlockDevices, FindsTheWholeDisksBeneathEachKindOfDevice) {
  FakeSysfs tree;
  BlockSysfs sysfs(tree.root());
  const std::pair<const char*, Names> cases[] = {
      {"sda", {"sda"}},
      {"sda1", {"sda"}},
      {"sdb1", {"sdb"}},
      {"md0", {"sda", "sdb"}},
      {"md0p1", {"sda", "sdb"}},
      {"dm-0", {"sda"}},
      {"dm-1", {"sda"}},
      {"loop0p2", {"loop0"}},
      {"cciss!c0d0p1", {"cciss!c0d0"}},
      {"dm-9", {}},  // a loop in the stack ends, with nothing found
      {"sdz", {}},
      {"..", {}},
      {"", {}},
  };
  for (const auto& [name, disks] : cases) EXPECT_EQ(sysfs.DisksBeneath(name), disks) << name;
}

TEST(BlockDevices, TranslatesBetweenNamesNumbersAndDeviceNodes) {
  FakeSysfs tree;
  BlockSysfs sysfs(tree.root());
  EXPECT_EQ(sysfs.NameOf({8, 17}), "sdb1");
  EXPECT_EQ(sysfs.NameOf({259, 0}), "md0p1");
  EXPECT_EQ(sysfs.NameOf({0, 21}), std::nullopt);
  EXPECT_EQ(sysfs.NumberOf("dm-1"), (DeviceNumber{253, 1}));
  EXPECT_EQ(sysfs.NumberOf("sdz"), std::nullopt);
  EXPECT_EQ(BlockSysfs::DevicePath("sda"), "/dev/sda");
  EXPECT_EQ(BlockSysfs::DevicePath("cciss!c0d0"), "/dev/cciss/c0d0");
  EXPECT_EQ(ParseDeviceNumber("254:16\n"), (DeviceNumber{254, 16}));
  for (const char* bad : {"", ":", "8:", ":1", "8:1x", "-1:2", "a:b"})
    EXPECT_EQ(ParseDeviceNumber(bad), std::nullopt) << bad;
}

// A mount table over the fake tree: the root on the encrypted LVM volume, the mirror under a
// name with a blank, btrfs (anonymous device number) on sdb1, a bind mount of the root
// filesystem, pseudo filesystems, a loop-mounted image and a network share.
const char* kMountTable =
    "20 1 253:1 / / rw,relatime shared:1 - ext4 /dev/mapper/vg-root rw\n"
    "21 20 0:21 / /proc rw - proc proc rw\n"
    "22 20 259:0 / /srv/raid\\040mirror rw,relatime shared:5 - ext4 /dev/md0p1 rw\n"
    "23 20 0:45 / /home rw - btrfs /dev/sdb1 rw,space_cache\n"
    "24 20 253:1 /var/lib /var/lib/bound rw - ext4 /dev/mapper/vg-root rw\n"
    "25 20 0:30 / /tmp rw - tmpfs tmpfs rw\n"
    "26 20 259:1 / /mnt/image rw - ext4 /dev/loop0p2 rw\n"
    "27 20 0:50 / /net rw - nfs4 server:/export rw\n";

TEST(BlockDevices, ListsEachMountedBlockDeviceOnceInTableOrder) {
  FakeSysfs tree;
  std::vector<BlockVolume> volumes =
      ListBlockVolumes(ParseMountInfo(kMountTable), BlockSysfs(tree.root()));
  ASSERT_EQ(volumes.size(), 4u);
  const std::pair<const char*, const char*> expected[] = {
      {"/", "dm-1"}, {"/srv/raid mirror", "md0p1"}, {"/home", "sdb1"}, {"/mnt/image", "loop0p2"}};
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    EXPECT_EQ(volumes[i].mountPoint, expected[i].first) << "volume " << i;
    EXPECT_EQ(volumes[i].deviceName, expected[i].second) << "volume " << i;
  }
  EXPECT_EQ(volumes[2].device, (DeviceNumber{8, 17})) << "btrfs found through its source";
}

TEST(BlockDevices, AVolumeChannelReachesTheDiskOfTheRequestedPositionOrElseTheFirst) {
  std::vector<VolumeChannel::Disk> disks = {{"/dev/sda", DeviceNumber{8, 0}},
                                            {"/dev/sdb", DeviceNumber{8, 16}}};
  // The drive list: position 0 /dev/sdb, position 1 /dev/sda, position 2 a disk not beneath the
  // volume, position 3 not a block device.
  auto positions = [](int position) -> std::optional<DeviceNumber> {
    switch (position) {
      case 0:
        return DeviceNumber{8, 16};
      case 1:
        return DeviceNumber{8, 0};
      case 2:
        return DeviceNumber{8, 32};
      default:
        return std::nullopt;
    }
  };
  VolumeChannel channel("/srv", disks, positions);
  EXPECT_EQ(channel.DiskFor(0).path, "/dev/sdb");
  EXPECT_EQ(channel.DiskFor(1).path, "/dev/sda");
  EXPECT_EQ(channel.DiskFor(2).path, "/dev/sda");
  EXPECT_EQ(channel.DiskFor(3).path, "/dev/sda");
}

TEST(BlockDevices, ThePlatformListsVolumesAndOpensChannelsOnlyWhereADiskLies) {
  FakeSysfs tree;
  test::TempDir dir;
  std::ofstream(dir.File("mountinfo")) << kMountTable;
  LinuxPlatform platform({"/dev/sda"}, SystemPaths{dir.File("mountinfo"), tree.root()});
  EXPECT_EQ(platform.PlatformId(), 2);
  EXPECT_EQ(platform.LogicalDriveStrings(),
            (Names{"/", "/srv/raid mirror", "/home", "/mnt/image"}));

  using platform::ChannelTarget;
  using platform::FaultKind;
  EXPECT_TRUE(platform.OpenChannel(ChannelTarget::Volume("/srv/raid mirror")));
  platform::OpenedChannel none = platform.OpenChannel(ChannelTarget::Volume("/tmp"));
  EXPECT_FALSE(none);
  EXPECT_EQ(none.fault.kind, FaultKind::NoSuchDevice);
  EXPECT_EQ(none.fault.Text(), "/tmp: no such device: no block device is mounted there");

  platform::OpenedChannel unlisted = platform.OpenChannel(ChannelTarget::PhysicalDrive(1));
  EXPECT_FALSE(unlisted);
  EXPECT_EQ(unlisted.fault.kind, FaultKind::NoDeviceListed) << "an empty place is no trouble";
  EXPECT_EQ(unlisted.fault.Text(),
            "drive position 1: no device at this position: the drive list names no device there");
  EXPECT_FALSE(platform.OpenChannel(ChannelTarget::SmartDriver()));

  std::filesystem::remove(dir.File("mountinfo"));
  EXPECT_TRUE(platform.LogicalDriveStrings().empty());
  platform::OpenedChannel unreadable = platform.OpenChannel(ChannelTarget::Volume("/home"));
  EXPECT_EQ(unreadable.fault.kind, FaultKind::IoError);
}

}  // namespace
}  // namespace dv::linuxdev

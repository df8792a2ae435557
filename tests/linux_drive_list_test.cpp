// The default drive list, found in a fake sysfs tree as the kernel lays one out; the devices a
// user names with --drives; and the reasons a drive cannot be reached as the user reads them.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "monitor/device_trouble.h"
#include "platform/linux/drive_list.h"
#include "platform/linux/errno_fault.h"
#include "support/sim_fixture.h"

namespace dv::linuxdev {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using platform::DeviceFault;
using platform::FaultKind;

// The disks of a machine: block/NAME links to device directories, the NVMe controllers in
// class/nvme, each with the attributes the drive list reads.
class MachineSysfs {
 public:
  // A disk in /sys/block whose device lies at devices/PATH/block/NAME.
  void Disk(const std::string& path, const std::string& name, bool removable = false) {
    const fs::path device = fs::path("devices") / path / "block" / name;
    fs::create_directories(Root() / device);
    std::ofstream(Root() / device / "removable") << (removable ? "1\n" : "0\n");
    fs::create_directories(Root() / "block");
    fs::create_directory_symlink(".." / device, Root() / "block" / name);
  }
  // An NVMe controller at devices/PATH/nvme/NAME, with its namespaces as children.
  void Controller(const std::string& path, const std::string& name,
                  const std::vector<std::string>& namespaces) {
    const fs::path device = fs::path("devices") / path / "nvme" / name;
    fs::create_directories(Root() / device);
    for (const std::string& ns : namespaces) {
      fs::create_directories(Root() / device / ns);
      // Without native multipath a namespace is a block device beneath its controller.
      if (ns.find('c') == std::string::npos) {
        fs::create_directories(Root() / "class/block");
        fs::create_directory_symlink("../.." / device / ns, Root() / "class/block" / ns);
        fs::create_directory_symlink("..", Root() / device / ns / "device");
      }
    }
    fs::create_directories(Root() / "class/nvme");
    fs::create_directory_symlink("../.." / device, Root() / "class/nvme" / name);
  }
  // A namespace of native multipath: a virtual block device whose device is its subsystem, which
  // links to its controllers.
  void MultipathNamespace(const std::string& subsystem, const std::string& name,
                          const std::vector<std::string>& controllers) {
    const fs::path subsys = fs::path("devices/virtual/nvme-subsystem") / subsystem;
    fs::create_directories(Root() / subsys / name);
    for (const std::string& controller : controllers)
      if (!fs::exists(Root() / subsys / controller))
        fs::create_directory_symlink("../../../../class/nvme/" + controller,
                                     Root() / subsys / controller);
    fs::create_directory_symlink("..", Root() / subsys / name / "device");
    fs::create_directories(Root() / "class/block");
    fs::create_directory_symlink("../.." / subsys / name, Root() / "class/block" / name);
  }
  std::string root() const { return dir_.path(); }

 private:
  fs::path Root() const { return dir_.path(); }
  test::TempDir dir_;
};

TEST(DriveList, FindsTheInternalSataAndNvmeDisksInPhysicalOrder) {
  MachineSysfs sys;
  // Found by name in a different order than they sit: a USB stick took the first letter.
  sys.Disk("pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0", "sda", true);
  sys.Disk("pci0000:00/0000:00:17.0/ata10/host9/target9:0:0/9:0:0:0", "sdb");
  sys.Disk("pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0", "sdc");
  // A USB disk that says it is fixed, behind a SATA bridge: still on the USB bus.
  sys.Disk("pci0000:00/0000:00:14.0/usb3/3-2/3-2:1.0/host7/ata11/target7:0:0/7:0:0:0", "sdd");
  // A virtio SCSI disk, a removable disk on a SATA port (a card reader), and what is no disk.
  sys.Disk("pci0000:00/0000:00:05.0/virtio2/host3/target3:0:0/3:0:0:0", "sde");
  sys.Disk("pci0000:00/0000:00:17.0/ata3/host2/target2:0:0/2:0:0:0", "sdf", true);
  sys.Disk("virtual", "loop0");
  sys.Disk("virtual", "zram0");
  sys.Disk("virtual", "dm-0");
  sys.Disk("virtual", "md127");
  sys.Disk("pci0000:00/0000:00:17.0/ata4/host3/target3:0:0/3:0:0:0", "sr0", true);
  // NVMe controllers: the PCI addresses are hex, so 0a comes after 09. One has no namespace
  // (nothing to report on), one is reached over a fabric (virtual).
  sys.Controller("pci0000:00/0000:00:1d.0/0000:0a:00.0", "nvme0", {"nvme0n1"});
  sys.Controller("pci0000:00/0000:00:1d.0/0000:09:00.0", "nvme1", {"nvme1n1", "nvme1n2"});
  sys.Controller("pci0000:00/0000:00:1c.0/0000:03:00.0", "nvme2", {});
  sys.Controller("virtual/nvme-fabrics/ctl", "nvme3", {"nvme3n1"});

  std::vector<FoundDrive> found = FindDrives(sys.root());
  Names devices;
  for (const FoundDrive& drive : found) devices.push_back(drive.device);
  EXPECT_EQ(devices, (Names{"/dev/sdc", "/dev/sdb", "/dev/nvme1", "/dev/nvme0"}))
      << "SATA ports in number order (ata2 before ata10), then the NVMe controllers by address";
  EXPECT_EQ(DefaultDriveList(sys.root()), devices);

  // A fifth disk: positions 0 to 3 take the first four, the rest are left.
  sys.Disk("pci0000:00/0000:00:01.1/ata7/host6/target6:0:0/6:0:0:0", "sdg");
  EXPECT_EQ(DefaultDriveList(sys.root()),
            (Names{"/dev/sdg", "/dev/sdc", "/dev/sdb", "/dev/nvme1"}));
  EXPECT_EQ(FindDrives(sys.root()).size(), 5u);
}

TEST(DriveList, AMachineWithoutDisksListsNothing) {
  MachineSysfs sys;
  sys.Disk("pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0", "sda", true);
  EXPECT_EQ(DefaultDriveList(sys.root()), Names{});
  test::TempDir nothing;
  EXPECT_EQ(DefaultDriveList(nothing.File("no-sysfs")), Names{});
}

TEST(DriveList, PhysicalPathsCompareNumbersAsNumbersAndPciAddressesAsHex) {
  struct Case {
    const char* a;
    const char* b;
    bool before;
  };
  const Case cases[] = {
      {"devices/pci0000:00/0000:00:17.0/ata2/host1", "devices/pci0000:00/0000:00:17.0/ata10/host9",
       true},
      {"devices/pci0000:00/0000:00:17.0/ata10/host9", "devices/pci0000:00/0000:00:17.0/ata2/host1",
       false},
      {"devices/pci0000:00/0000:00:09.0/nvme/nvme5", "devices/pci0000:00/0000:00:0a.0/nvme/nvme0",
       true},
      {"devices/pci0000:00/0000:00:0a.0/nvme/nvme0", "devices/pci0000:00/0000:00:09.0/nvme/nvme5",
       false},
      {"devices/pci0000:00/0000:00:01.1/ata7", "devices/pci0000:00/0000:00:01.1/ata7", false},
      {"devices/pci0000:00/0000:00:01.1", "devices/pci0000:00/0000:00:01.1/ata7", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PhysicalPathBefore(c.a, c.b), c.before) << c.a << " before " << c.b;
}

TEST(DriveList, ANamedDeviceIsResolvedAndANamespaceStandsForItsController) {
  MachineSysfs sys;
  sys.Controller("pci0000:00/0000:00:04.0", "nvme0", {"nvme0n1"});
  sys.Controller("pci0000:00/0000:00:05.0", "nvme3", {"nvme3c3n1"});
  sys.Controller("pci0000:00/0000:00:06.0", "nvme2", {"nvme2c2n1"});
  // With native multipath, nvme1n1 belongs to a subsystem reached through two controllers.
  sys.MultipathNamespace("nvme-subsys1", "nvme1n1", {"nvme3", "nvme2"});

  // Device nodes and a by-id link to one; the drive list only looks at their names.
  test::TempDir dev;
  for (const char* node : {"nvme0n1", "nvme1n1", "nvme0", "sda", "nvme0n1p2"})
    std::ofstream(dev.File(node)) << "";
  fs::create_directories(dev.File("by-id"));
  fs::create_symlink("../nvme0n1", dev.File("by-id/nvme-QEMU_NVMe_Ctrl_DVNVME0001"));
  fs::create_symlink("../sda", dev.File("by-id/ata-DV_DISK"));

  struct Case {
    std::string given;
    std::string taken;
  };
  const Case cases[] = {
      {dev.File("nvme0n1"), "/dev/nvme0"},
      {dev.File("by-id/nvme-QEMU_NVMe_Ctrl_DVNVME0001"), "/dev/nvme0"},
      {dev.File("nvme1n1"), "/dev/nvme2"},  // the subsystem's lowest controller
      {dev.File("by-id/ata-DV_DISK"), dev.File("sda")},
      {dev.File("nvme0"), dev.File("nvme0")},
      // A partition is no drive: left as it is, for its fault to say so.
      {dev.File("nvme0n1p2"), dev.File("nvme0n1p2")},
      {"/dev/dv-no-such-disk", "/dev/dv-no-such-disk"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResolveDriveArgument(c.given, sys.root()), c.taken) << c.given;
  EXPECT_EQ(ResolveDriveList({dev.File("nvme0n1"), "", dev.File("sda")}, sys.root()),
            (Names{"/dev/nvme0", "", dev.File("sda")}))
      << "an empty entry keeps its position empty";
}

TEST(DeviceFaults, TellApartTheErrorsAUserCanActOn) {
  struct Case {
    const char* name;
    DeviceFault fault;
    FaultKind kind;
    const char* text;
  };
  const Case cases[] = {
      {"open: missing", FaultFromOpenError("/dev/sdb", ENOENT), FaultKind::NoSuchDevice,
       "/dev/sdb: no such device"},
      {"open: no device behind the node", FaultFromOpenError("/dev/sdc", ENXIO),
       FaultKind::NoSuchDevice, "/dev/sdc: no such device"},
      {"open: not permitted", FaultFromOpenError("/dev/sda", EACCES), FaultKind::PermissionRefused,
       "/dev/sda: permission refused: reading the drive's health needs root"},
      {"open: an NVMe controller not permitted",
       FaultFromOpenError("/dev/nvme0", EACCES, platform::Protocol::Nvme),
       FaultKind::PermissionRefused,
       "/dev/nvme0: permission refused: reading the drive's health needs root (or read access to "
       "the device and the CAP_SYS_ADMIN capability)"},
      {"request: no CAP_SYS_RAWIO", FaultFromRequestError("/dev/sda", EPERM),
       FaultKind::PermissionRefused,
       "/dev/sda: permission refused: ATA pass-through needs the CAP_SYS_RAWIO capability"},
      {"request: no pass-through", FaultFromRequestError("/dev/nvme0n1", ENOTTY),
       FaultKind::NotThisProtocol, "/dev/nvme0n1: not an ATA device"},
      {"request: device gone", FaultFromRequestError("/dev/sda", ENODEV), FaultKind::NoSuchDevice,
       "/dev/sda: no such device"},
      {"request: other", FaultFromRequestError("/dev/sda", EIO), FaultKind::IoError,
       "/dev/sda: input/output error: "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.fault.kind, c.kind) << c.name;
    EXPECT_EQ(c.fault.Text().rfind(c.text, 0), 0u) << c.name << ": " << c.fault.Text();
  }
}

TEST(DeviceFaults, TheTroubleNamesEachFailedDrivePositionOnceInOrder) {
  std::array<std::optional<DeviceFault>, DRIVE_COUNT> faults;
  EXPECT_EQ(DriveTroubleText(faults), "");
  faults[2] = FaultFromOpenError("/dev/sdc", ENOENT);
  faults[0] = FaultFromRequestError("/dev/sda", EPERM);
  faults[3] = DeviceFault{FaultKind::NoDeviceListed, "drive position 3", "nothing listed"};
  EXPECT_EQ(DriveTroubleText(faults),
            "/dev/sda: permission refused: ATA pass-through needs the CAP_SYS_RAWIO capability, "
            "which this process lacks; /dev/sdc: no such device")
      << "an empty place in the drive list is no trouble";
  EXPECT_EQ(DriveTroubleReasons(faults),
            (Names{"/dev/sda: permission refused: ATA pass-through needs the CAP_SYS_RAWIO "
                   "capability, which this process lacks",
                   "/dev/sdc: no such device"}))
      << "one reason per position, for a box that shows them line by line";
}

}  // namespace
}  // namespace dv::linuxdev

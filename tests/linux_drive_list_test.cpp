// The default drive list, and the reasons a drive cannot be reached as the
// user reads them.
#include <gtest/gtest.h>

#include <cerrno>

#include "monitor/device_trouble.h"
#include "platform/linux/drive_list.h"
#include "platform/linux/errno_fault.h"

namespace dv::linuxdev {
namespace {

using Names = std::vector<std::string>;
using platform::DeviceFault;
using platform::FaultKind;

TEST(DriveList, DefaultsToTheFirstFourDisks) {
  EXPECT_EQ(DefaultDriveList(), (Names{"/dev/sda", "/dev/sdb", "/dev/sdc", "/dev/sdd"}));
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
}

}  // namespace
}  // namespace dv::linuxdev

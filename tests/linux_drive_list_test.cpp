// The default drive list, and the reasons a drive cannot be reached as the
// user reads them.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/linux/device_fault.h"
#include "platform/linux/drive_list.h"

namespace dv::linuxdev {
namespace {

using Names = std::vector<std::string>;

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
      {"request: no pass-through", FaultFromRequestError("/dev/nvme0n1", ENOTTY), FaultKind::NotAta,
       "/dev/nvme0n1: not an ATA device"},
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
  FaultLog log;
  EXPECT_EQ(log.DriveTrouble(), "");
  log.Record(FaultFromOpenError("/dev/sdc", ENOENT), 2);
  log.Record(FaultFromRequestError("/dev/sda", ENOTTY), 0);
  log.Record(FaultFromRequestError("/dev/sda", EPERM), 0);      // the latest reason counts
  log.Record(FaultFromRequestError("/dev/loop3", ENOTTY), -1);  // a volume's disk: not a drive
  EXPECT_EQ(log.DriveTrouble(),
            "/dev/sda: permission refused: ATA pass-through needs the CAP_SYS_RAWIO capability, "
            "which this process lacks; /dev/sdc: no such device");
  ASSERT_TRUE(log.Last());
  EXPECT_EQ(log.Last()->device, "/dev/loop3");
}

}  // namespace
}  // namespace dv::linuxdev

// diskvigil-ata, the privileged helper, as a caller meets it: hostile devices and requests are
// refused with their own exit codes before anything reaches a device, the requests the monitor
// sends do reach one, and the helper works for an unprivileged user only with its capabilities.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/linux/ata_helper_protocol.h"
#include "platform/linux/helper/block_device_node.h"
#include "support/loop_device.h"
#include "support/run_process.h"
#include "support/unprivileged.h"

namespace dv::linuxdev {
namespace {

namespace fs = std::filesystem;
using test::ProcessResult;
using test::RunProcess;

std::string Request(uint32_t code, uint8_t command, uint8_t features, uint8_t cylLow,
                    uint8_t cylHigh, uint32_t bufferSize) {
  SENDCMDINPARAMS request{};
  request.cBufferSize = bufferSize;
  request.irDriveRegs = {features, 0, 0, cylLow, cylHigh, 0xA0, command, 0};
  auto bytes = EncodeHelperRequest(code, {reinterpret_cast<const uint8_t*>(&request), 32});
  return std::string(bytes.begin(), bytes.end());
}

const std::string kIdentify = Request(SMART_RCV_DRIVE_DATA, 0xEC, 0, 0, 0, 512);
const std::string kReturnStatus = Request(SMART_SEND_DRIVE_COMMAND, 0xB0, 0xDA, 0x4F, 0xC2, 0);

const char* kSetpriv = "/usr/bin/setpriv";

// The helper run as nobody, as a desktop user runs it.
ProcessResult RunAsNobody(const std::string& helper, std::vector<std::string> arguments,
                          const std::string& input) {
  std::vector<std::string> argv = {kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups",
                                   helper};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProcess(argv, input);
}

// Files that hostile paths lead to, removed at the end.
class HostilePaths {
 public:
  explicit HostilePaths(const test::TempDir& dir) : regular_(dir.File("regular")) {
    std::ofstream(regular_) << "not a disk\n";
    fs::create_symlink("/dev/null", dir.File("to-null"));
    // /dev/shm is open to anyone; where it is missing, root may write into /dev itself.
    std::error_code error;
    for (const char* parent : {"/dev/shm", "/dev"}) {
      std::string candidate = std::string(parent) + "/dv-helper-test." + std::to_string(::getpid());
      if (::access(parent, W_OK) == 0 && fs::create_directory(candidate, error)) {
        underDev_ = candidate;
        break;
      }
    }
    if (!underDev_.empty()) {
      std::ofstream(underDev_ + "/regular") << "not a disk\n";
      fs::create_symlink(underDev_ + "/regular", underDev_ + "/to-regular");
      fs::create_symlink(regular_, underDev_ + "/to-outside");
    }
  }
  ~HostilePaths() {
    std::error_code ignored;
    if (!underDev_.empty()) fs::remove_all(underDev_, ignored);
  }
  const std::string& regular() const { return regular_; }
  // A directory under /dev the tests may write to, or empty where there is none.
  const std::string& underDev() const { return underDev_; }

 private:
  std::string regular_;
  std::string underDev_;
};

struct Refusal {
  const char* name;
  std::vector<std::string> arguments;
  std::string input;
  HelperExit exit;
  const char* reason;
};

void ExpectRefused(const Refusal& c, const ProcessResult& run) {
  EXPECT_EQ(run.exitCode, static_cast<int>(c.exit)) << c.name << ": " << run.err;
  // The answer is the reason alone: one line, no sector, no registers.
  EXPECT_NE(run.out.find(c.reason), std::string::npos) << c.name << ": " << run.out;
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << c.name << ": " << run.out;
  EXPECT_NE(run.err.find(std::string("diskvigil-ata: ")), std::string::npos) << c.name;
}

TEST(AtaHelperProgram, RefusesHostileInputBeforeAnythingReachesADevice) {
  test::TempDir dir;
  HostilePaths paths(dir);
  test::LoopDevice loop(dir);
  // Requests go to a real block device where one can be made: it shows that a refused request
  // is refused for what it is, not because the device is unusable (the next test sends it the
  // allowed ones).
  std::string disk = loop.path().empty() ? "/dev/null" : loop.path();
  std::string tooLong = kIdentify + "x";
  std::string otherMagic = "DVA2" + kIdentify.substr(4);
  std::vector<Refusal> cases = {
      {"a path outside /dev",
       {"/etc/passwd"},
       kIdentify,
       HelperExit::DeviceRefused,
       "not a device node under /dev"},
      {"a regular file",
       {paths.regular()},
       kIdentify,
       HelperExit::DeviceRefused,
       "not a device node under /dev"},
      {"a link to a character device",
       {dir.File("to-null")},
       kIdentify,
       HelperExit::DeviceRefused,
       "not a block device"},
      {"a character device",
       {"/dev/null"},
       kIdentify,
       HelperExit::DeviceRefused,
       "not a block device"},
      {"/dev itself", {"/dev"}, kIdentify, HelperExit::DeviceRefused, "not a device node"},
      {"a directory under /dev",
       {"/dev/pts"},
       kIdentify,
       HelperExit::DeviceRefused,
       "not a block device"},
      {"a relative path", {"sda"}, kIdentify, HelperExit::DeviceRefused, "absolute path"},
      {"a missing node",
       {"/dev/dv-no-such-disk"},
       kIdentify,
       HelperExit::DeviceRefused,
       "not a device node under /dev"},
      {"WRITE DMA (0xCA)",
       {disk},
       Request(SMART_RCV_DRIVE_DATA, 0xCA, 0, 0, 0, 512),
       HelperExit::CommandRefused,
       "command 0xCA"},
      {"SMART WRITE LOG (0xD6)",
       {disk},
       Request(SMART_SEND_DRIVE_COMMAND, 0xB0, 0xD6, 0x4F, 0xC2, 0),
       HelperExit::CommandRefused,
       "features 0xD6"},
      {"SMART DISABLE OPERATIONS (0xD9)",
       {disk},
       Request(SMART_SEND_DRIVE_COMMAND, 0xB0, 0xD9, 0x4F, 0xC2, 0),
       HelperExit::CommandRefused,
       "features 0xD9"},
      {"identify under the send code",
       {disk},
       Request(SMART_SEND_DRIVE_COMMAND, 0xEC, 0, 0, 0, 512),
       HelperExit::CommandRefused,
       "under control code"},
      {"a write command to a hostile path",
       {"/etc/passwd"},
       Request(SMART_RCV_DRIVE_DATA, 0xCA, 0, 0, 0, 512),
       HelperExit::CommandRefused,
       "command 0xCA"},
      {"a truncated request",
       {disk},
       kIdentify.substr(0, 20),
       HelperExit::MalformedRequest,
       "40 bytes, not 20"},
      {"no request", {disk}, "", HelperExit::MalformedRequest, "not 0"},
      {"a request with a byte too many", {disk}, tooLong, HelperExit::MalformedRequest, "not 41"},
      {"another protocol", {disk}, otherMagic, HelperExit::MalformedRequest, "DVA1"},
      {"no device", {}, kIdentify, HelperExit::Usage, "wrong arguments"},
      {"two devices", {disk, disk}, kIdentify, HelperExit::Usage, "wrong arguments"},
      {"an unknown option", {"--force", disk}, kIdentify, HelperExit::Usage, "wrong arguments"},
      {"--open without a device", {"--open"}, "", HelperExit::Usage, "wrong arguments"},
      {"--open on a character device",
       {"--open", "/dev/null"},
       "",
       HelperExit::DeviceRefused,
       "not a block device"},
  };
  if (paths.underDev().empty()) {
    ADD_FAILURE() << "no directory under /dev to put links in: the cases of links from /dev are "
                     "not run (run the tests as root)";
  } else {
    cases.push_back({"a link from /dev to a regular file",
                     {paths.underDev() + "/to-regular"},
                     kIdentify,
                     HelperExit::DeviceRefused,
                     "not a block device"});
    cases.push_back({"a link from /dev to a file outside it",
                     {paths.underDev() + "/to-outside"},
                     kIdentify,
                     HelperExit::DeviceRefused,
                     "not a device node under /dev"});
    cases.push_back({"a regular file under /dev",
                     {paths.underDev() + "/regular"},
                     kIdentify,
                     HelperExit::DeviceRefused,
                     "not a block device"});
  }
  // A partition is a piece of a drive, not a drive: refused like any other non-disk.
  test::TempDir partitionDir;
  test::LoopDevice partitioned(partitionDir, true);
  if (!partitioned.partition().empty())
    cases.push_back({"a partition",
                     {partitioned.partition()},
                     kIdentify,
                     HelperExit::DeviceRefused,
                     "a partition, not a whole disk"});
  else if (::geteuid() == 0)
    ADD_FAILURE() << "the partition case is not run: " << partitioned.problem();
  for (const Refusal& c : cases) {
    std::vector<std::string> argv = {DV_ATA_HELPER_PATH};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    ExpectRefused(c, RunProcess(argv, c.input));
  }
  // The same refusals hold for the helper with its capabilities, run by a user.
  std::string problem;
  std::optional<std::string> privileged = test::PrivilegedHelperCopy(dir, problem);
  if (!privileged) GTEST_SKIP() << problem;
  for (const Refusal& c : cases) ExpectRefused(c, RunAsNobody(*privileged, c.arguments, c.input));
}

// What the helper says when opening the device fails: its own missing capability only where that
// explains the refusal, otherwise the kernel's words (a device cgroup or a security module refuses
// with EPERM whatever capability the helper holds).
TEST(AtaHelperProgram, TellsWhyOpeningTheDeviceFailed) {
  struct Case {
    int error;
    bool readAnyPermitted;
    HelperExit exit;
    std::string reason;
  };
  const Case cases[] = {
      {EPERM, true, HelperExit::PermissionRefused,
       "the kernel refused to open it: Operation not permitted"},
      {EPERM, false, HelperExit::PermissionRefused,
       "the kernel refused to open it: Operation not permitted"},
      {EACCES, false, HelperExit::PermissionRefused,
       "it may not open the device (it lacks CAP_DAC_READ_SEARCH)"},
      {EACCES, true, HelperExit::PermissionRefused,
       "the kernel refused to open it: Permission denied"},
      {ENXIO, true, HelperExit::NoSuchDevice, ""},
      {ENOMEDIUM, true, HelperExit::NotAta, "no medium"},
      {EIO, true, HelperExit::IoError, "Input/output error"},
  };
  for (const Case& c : cases) {
    NodeRefusal refusal = RefusalForOpenError(c.error, c.readAnyPermitted);
    EXPECT_EQ(refusal.exit, c.exit) << c.error << " " << c.readAnyPermitted;
    EXPECT_EQ(refusal.reason, c.reason) << c.error << " " << c.readAnyPermitted;
  }
}

TEST(AtaHelperProgram, PassesTheMonitorsRequestsOnToTheDevice) {
  test::TempDir dir;
  test::LoopDevice loop(dir);
  if (loop.path().empty()) GTEST_SKIP() << loop.problem();
  // A loop device takes no ATA pass-through: "not an ATA device" is the kernel's answer to the
  // command, so the request got as far as the device.
  ProcessResult opened = RunProcess({DV_ATA_HELPER_PATH, "--open", loop.path()});
  EXPECT_EQ(opened.exitCode, 0) << opened.err;
  EXPECT_EQ(opened.out, "");
  for (const std::string& request : {kIdentify, kReturnStatus}) {
    ProcessResult run = RunProcess({DV_ATA_HELPER_PATH, loop.path()}, request);
    EXPECT_EQ(run.exitCode, static_cast<int>(HelperExit::NotAta)) << run.err;
    EXPECT_EQ(run.out, "it takes no SCSI/ATA pass-through requests\n");
    EXPECT_EQ(run.err, "diskvigil-ata: " + loop.path() +
                           ": not an ATA device: it takes no SCSI/ATA pass-through requests\n");
  }
}

TEST(AtaHelperProgram, ServesAnUnprivilegedUserOnlyWithItsCapabilities) {
  test::TempDir dir;
  test::LoopDevice loop(dir);
  if (loop.path().empty()) GTEST_SKIP() << loop.problem();
  std::string problem;
  std::optional<std::string> privileged = test::PrivilegedHelperCopy(dir, problem);
  if (!privileged) GTEST_SKIP() << problem;
  // Without them (the helper as built): refused for lack of privilege, and said so.
  for (const auto& [arguments, input] :
       {std::pair<std::vector<std::string>, std::string>{{"--open", loop.path()}, ""},
        {{loop.path()}, kIdentify}}) {
    ProcessResult run = RunAsNobody(DV_ATA_HELPER_PATH, arguments, input);
    EXPECT_EQ(run.exitCode, static_cast<int>(HelperExit::PermissionRefused)) << run.err;
    EXPECT_EQ(run.out, "it lacks CAP_SYS_RAWIO (its file capability is not set)\n");
  }
  // With them: opens a device node nobody may read, and the request reaches it.
  ProcessResult opened = RunAsNobody(*privileged, {"--open", loop.path()}, "");
  EXPECT_EQ(opened.exitCode, 0) << opened.err;
  ProcessResult sent = RunAsNobody(*privileged, {loop.path()}, kIdentify);
  EXPECT_EQ(sent.exitCode, static_cast<int>(HelperExit::NotAta)) << sent.err;
  // A link into /dev is followed: the device is what it resolves to.
  fs::create_symlink(loop.path(), dir.File("disk-link"));
  ProcessResult linked = RunAsNobody(*privileged, {"--open", dir.File("disk-link")}, "");
  EXPECT_EQ(linked.exitCode, 0) << linked.err;
}

}  // namespace
}  // namespace dv::linuxdev

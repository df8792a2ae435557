// diskvigil-ata, the privileged helper, as a caller meets it: hostile devices, commands and frames
// are refused with their own status before anything reaches a device, the commands the monitor
// sends do reach one, one after another, and the helper works for an unprivileged user only with
// its capabilities.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/ata_commands.h"
#include "engine/nvme_commands.h"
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

std::string Frame(const platform::AtaCommand& command) {
  std::vector<uint8_t> bytes = EncodeHelperRequest(command);
  return std::string(bytes.begin(), bytes.end());
}

std::string Frame(const platform::NvmeAdminCommand& command) {
  std::vector<uint8_t> bytes = EncodeHelperRequest(command);
  return std::string(bytes.begin(), bytes.end());
}

std::string Command(uint8_t command, uint8_t features, uint8_t cylLow, uint8_t cylHigh,
                    platform::AtaData data) {
  platform::AtaCommand c;
  c.registers = {features, 0, 0, cylLow, cylHigh, 0xA0, command};
  c.data = data;
  return Frame(c);
}

const std::string kIdentify = Frame(IdentifyCommand(0, true));
const std::string kReturnStatus = Frame(SmartCommand(0, SMART_RETURN_STATUS));
const std::string kCheckPowerMode = Frame(CheckPowerModeCommand(0));
const std::string kHealthLog = Frame(HealthLogCommand(0));

std::string NvmeCommand(uint8_t opcode, uint32_t nsid, uint32_t cdw10, uint32_t length) {
  platform::NvmeAdminCommand c;
  c.opcode = opcode;
  c.nsid = nsid;
  c.cdw10 = cdw10;
  c.dataLength = length;
  return Frame(c);
}

// The answers a run wrote, in order; a failure of the test when its output is not whole frames.
std::vector<HelperAnswer> Answers(const ProcessResult& run) {
  std::size_t used = 0;
  auto decoded =
      DecodeHelperAnswers({reinterpret_cast<const uint8_t*>(run.out.data()), run.out.size()}, used);
  if (auto* why = std::get_if<std::string>(&decoded)) {
    ADD_FAILURE() << "not answer frames: " << *why;
    return {};
  }
  EXPECT_EQ(used, run.out.size()) << "a piece of an answer was left over";
  return std::get<std::vector<HelperAnswer>>(decoded);
}

std::string Text(const HelperAnswer& answer) {
  return std::string(answer.payload.begin(), answer.payload.end());
}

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
  int answeredBefore = 0;  // allowed commands in the input before the refused frame
};

// The run ends on the refusal, its last answer: nothing after it, no sector, no registers, and
// before it at most the answer to the open.
void ExpectRefused(const Refusal& c, const ProcessResult& run) {
  EXPECT_EQ(run.exitCode, static_cast<int>(c.exit)) << c.name << ": " << run.err;
  std::vector<HelperAnswer> answers = Answers(run);
  ASSERT_FALSE(answers.empty()) << c.name << ": no answer";
  // A refused device or usage is the only answer; a refused frame follows the open's answer
  // and the answers to the allowed commands before it.
  const bool opened =
      c.exit == HelperExit::CommandRefused || c.exit == HelperExit::MalformedRequest;
  ASSERT_EQ(answers.size(), opened ? 2u + c.answeredBefore : 1u) << c.name;
  if (opened) {
    EXPECT_TRUE(answers[0].payload.empty()) << c.name << ": not the open";
  }
  EXPECT_EQ(answers.back().status, c.exit) << c.name;
  EXPECT_NE(Text(answers.back()).find(c.reason), std::string::npos)
      << c.name << ": " << Text(answers.back());
  EXPECT_NE(run.err.find(std::string("diskvigil-ata: ")), std::string::npos) << c.name;
}

TEST(AtaHelperProgram, RefusesHostileInputBeforeAnythingReachesADevice) {
  test::TempDir dir;
  HostilePaths paths(dir);
  test::LoopDevice loop(dir);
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
      {"a write command to a hostile path",
       {"/etc/passwd"},
       Command(0xCA, 0, 0, 0, platform::AtaData::In),
       HelperExit::DeviceRefused,
       "not a device node under /dev"},
      {"no device", {}, kIdentify, HelperExit::Usage, "wrong arguments"},
      {"two devices", {"/dev/null", "/dev/null"}, kIdentify, HelperExit::Usage, "wrong arguments"},
      {"an unknown option",
       {"--force", "/dev/null"},
       kIdentify,
       HelperExit::Usage,
       "wrong arguments"},
  };
  // Commands and frames go to a real block device: it shows that a refused command is refused
  // for what it is, not because the device is unusable (the next test sends it the allowed ones).
  if (loop.path().empty()) {
    ADD_FAILURE() << "no loop device: the refusals of commands are not run (" << loop.problem()
                  << ")";
  } else {
    const std::string disk = loop.path();
    std::string otherMagic = kIdentify;
    otherMagic[3] = '1';
    const std::vector<Refusal> commands = {
        {"WRITE DMA (0xCA)",
         {disk},
         Command(0xCA, 0, 0, 0, platform::AtaData::In),
         HelperExit::CommandRefused,
         "command 0xCA"},
        {"SMART WRITE LOG (0xD6)",
         {disk},
         Command(0xB0, 0xD6, 0x4F, 0xC2, platform::AtaData::None),
         HelperExit::CommandRefused,
         "features 0xD6"},
        {"SMART DISABLE OPERATIONS (0xD9)",
         {disk},
         Frame(SmartCommand(0, SMART_DISABLE_OPERATIONS)),
         HelperExit::CommandRefused,
         "features 0xD9"},
        {"identify without its data phase",
         {disk},
         Command(0xEC, 0, 0, 0, platform::AtaData::None),
         HelperExit::CommandRefused,
         "without its data phase"},
        // The run ends at the refusal: the allowed command behind it is never read.
        {"a refused command before an allowed one",
         {disk},
         Command(0xCA, 0, 0, 0, platform::AtaData::In) + kIdentify,
         HelperExit::CommandRefused,
         "command 0xCA"},
        {"a truncated request",
         {disk},
         kIdentify.substr(0, 12),
         HelperExit::MalformedRequest,
         "16 bytes, not 12"},
        {"a truncated header",
         {disk},
         kIdentify.substr(0, 5),
         HelperExit::MalformedRequest,
         "8 bytes, not 5"},
        {"a byte too many", {disk}, kIdentify + "x", HelperExit::MalformedRequest, "not 1", 1},
        {"another protocol", {disk}, otherMagic, HelperExit::MalformedRequest, "DVA2"},
        // NVMe admin commands: only the two identify commands and the health log are taken.
        {"NVMe Format NVM (0x80)",
         {disk},
         NvmeCommand(0x80, 1, 0, 0),
         HelperExit::CommandRefused,
         "NVMe admin command 0x80"},
        {"NVMe Firmware Image Download (0x11)",
         {disk},
         NvmeCommand(0x11, 0, 0x3FF, 4096),
         HelperExit::CommandRefused,
         "NVMe admin command 0x11"},
        {"NVMe Get Log Page of another log",
         {disk},
         NvmeCommand(0x02, NVME_NSID_ALL, 0x7F0003, 512),
         HelperExit::CommandRefused,
         "CDW10 0x7F0003"},
        {"an NVMe command after an allowed one",
         {disk},
         kHealthLog + NvmeCommand(0x84, 0, 1, 0),
         HelperExit::CommandRefused,
         "NVMe admin command 0x84",
         1},
        {"an NVMe frame with a flag",
         {disk},
         [] {
           std::string frame = kHealthLog;
           frame[5] = 1;
           return frame;
         }(),
         HelperExit::MalformedRequest,
         "reserved"},
        {"an NVMe frame asking for more than an identify",
         {disk},
         NvmeCommand(0x06, 0, 1, 8192),
         HelperExit::MalformedRequest,
         "8192 bytes"},
    };
    cases.insert(cases.end(), commands.begin(), commands.end());
  }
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
      {ENOMEDIUM, true, HelperExit::NotThisProtocol, "no medium"},
      {EIO, true, HelperExit::IoError, "Input/output error"},
  };
  for (const Case& c : cases) {
    NodeRefusal refusal = RefusalForOpenError(c.error, c.readAnyPermitted);
    EXPECT_EQ(refusal.exit, c.exit) << c.error << " " << c.readAnyPermitted;
    EXPECT_EQ(refusal.reason, c.reason) << c.error << " " << c.readAnyPermitted;
  }
}

TEST(AtaHelperProgram, PassesTheMonitorsCommandsOnToTheDeviceOneAfterAnother) {
  test::TempDir dir;
  test::LoopDevice loop(dir);
  if (loop.path().empty()) GTEST_SKIP() << loop.problem();
  // Opened, and nothing asked: the open is answered and the run ends.
  ProcessResult opened = RunProcess({DV_ATA_HELPER_PATH, loop.path()});
  EXPECT_EQ(opened.exitCode, 0) << opened.err;
  ASSERT_EQ(Answers(opened).size(), 1u);
  EXPECT_EQ(Answers(opened)[0].status, HelperExit::Done);
  // A loop device takes no ATA pass-through and no NVMe admin command: "not an ATA device" and
  // "not an NVMe device" are the kernel's answers to each command, so every command got as far
  // as the device, and one run took them all.
  ProcessResult run = RunProcess({DV_ATA_HELPER_PATH, loop.path()},
                                 kIdentify + kReturnStatus + kCheckPowerMode + kHealthLog);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::vector<HelperAnswer> answers = Answers(run);
  ASSERT_EQ(answers.size(), 5u);
  for (std::size_t i = 1; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i].status, HelperExit::NotThisProtocol) << i;
    EXPECT_EQ(Text(answers[i]), i < 4 ? "it takes no SCSI/ATA pass-through requests"
                                      : "it takes no NVMe admin commands")
        << i;
  }
  const std::string told = "diskvigil-ata: " + loop.path() +
                           ": not an ATA device: it takes no SCSI/ATA pass-through requests\n";
  EXPECT_EQ(run.err, told + told + told + "diskvigil-ata: " + loop.path() +
                         ": not an NVMe device: it takes no NVMe admin commands\n");
}

TEST(AtaHelperProgram, ServesAnUnprivilegedUserOnlyWithItsCapabilities) {
  test::TempDir dir;
  test::LoopDevice loop(dir);
  if (loop.path().empty()) GTEST_SKIP() << loop.problem();
  std::string problem;
  std::optional<std::string> privileged = test::PrivilegedHelperCopy(dir, problem);
  if (!privileged) GTEST_SKIP() << problem;
  // Without them (the helper as built): refused for lack of privilege, and said so.
  ProcessResult refused = RunAsNobody(DV_ATA_HELPER_PATH, {loop.path()}, kIdentify);
  EXPECT_EQ(refused.exitCode, static_cast<int>(HelperExit::PermissionRefused)) << refused.err;
  ASSERT_EQ(Answers(refused).size(), 1u);
  EXPECT_EQ(Text(Answers(refused)[0]), "it lacks CAP_SYS_RAWIO (its file capability is not set)");
  // With them: opens a device node nobody may read, and the commands reach it, the NVMe one
  // with CAP_SYS_ADMIN in effect (without it the kernel would refuse it before asking the device).
  ProcessResult sent = RunAsNobody(*privileged, {loop.path()}, kIdentify + kHealthLog);
  EXPECT_EQ(sent.exitCode, 0) << sent.err;
  ASSERT_EQ(Answers(sent).size(), 3u);
  EXPECT_EQ(Answers(sent)[1].status, HelperExit::NotThisProtocol);
  EXPECT_EQ(Answers(sent)[2].status, HelperExit::NotThisProtocol);
  // A link into /dev is followed: the device is what it resolves to.
  fs::create_symlink(loop.path(), dir.File("disk-link"));
  ProcessResult linked = RunAsNobody(*privileged, {dir.File("disk-link")}, "");
  EXPECT_EQ(linked.exitCode, 0) << linked.err;
}

}  // namespace
}  // namespace dv::linuxdev

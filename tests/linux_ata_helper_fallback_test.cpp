// The Linux backend's side of the privileged helper: what a broken or refusing helper is reported
// as, and a user who may not reach a drive being served through the helper, with the reason
// given when neither way works.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/linux/ata_channel.h"
#include "platform/linux/ata_helper.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/sg_ata_channel.h"
#include "support/loop_device.h"
#include "support/unprivileged.h"

namespace dv::linuxdev {
namespace {

using platform::ChannelTarget;

struct Identify {
  Identify() {
    request.cBufferSize = SECTOR_SIZE;
    request.irDriveRegs.bCommandReg = ATA_IDENTIFY_DEVICE;
    request.irDriveRegs.bDriveHeadReg = 0xA0;
  }
  std::span<const uint8_t> in() const { return {reinterpret_cast<const uint8_t*>(&request), 32}; }
  std::span<uint8_t> out() { return {reinterpret_cast<uint8_t*>(&answer), sizeof answer}; }
  SENDCMDINPARAMS request{};
  SENDCMDOUTPARAMS answer{};
};

std::string Script(const test::TempDir& dir, const std::string& name, const std::string& body,
                   mode_t mode = 0755) {
  std::string path = dir.File(name);
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  ::chmod(path.c_str(), mode);
  return path;
}

TEST(AtaHelperClient, TellsWhatAHelperThatDoesNotServeDid) {
  test::TempDir dir;
  const std::string installHint =
      "; run as root, or install the helper with its capabilities (cmake --install as root)";
  struct Case {
    const char* name;
    std::string program;
    FaultKind kind;
    std::string text;  // the whole fault text, or its start when `exact` is false
    bool exact = true;
  };
  auto script = [&](const char* name, const char* body) { return Script(dir, name, body); };
  const Case cases[] = {
      {"missing", dir.File("none"), FaultKind::PermissionRefusedNoHelper,
       "/dev/sdx: permission refused and no working helper: " + dir.File("none") + " is missing" +
           installHint},
      {"not executable", Script(dir, "plain", "exit 0", 0644), FaultKind::PermissionRefusedNoHelper,
       "/dev/sdx: permission refused and no working helper: " + dir.File("plain") +
           " cannot be started (Permission denied)" + installHint},
      {"killed", script("killed", "kill -9 $$"), FaultKind::PermissionRefusedNoHelper,
       "/dev/sdx: permission refused and no working helper: " + dir.File("killed") +
           " ended with signal 9" + installHint},
      {"lacks its privilege", script("unprivileged", "echo 'it lacks CAP_SYS_RAWIO'; exit 11"),
       FaultKind::PermissionRefusedNoHelper,
       "/dev/sdx: permission refused and no working helper: " + dir.File("unprivileged") +
           " cannot stand in: it lacks CAP_SYS_RAWIO" + installHint},
      {"an exit code of no meaning", script("odd", "echo confused; exit 77"),
       FaultKind::PermissionRefusedNoHelper,
       "/dev/sdx: permission refused and no working helper: " + dir.File("odd") +
           " failed (exit code 77): confused" + installHint},
      {"a short answer", script("short", "printf abc"), FaultKind::PermissionRefusedNoHelper,
       "/dev/sdx: permission refused and no working helper: " + dir.File("short") +
           " answered 3 bytes instead of 528" + installHint},
      {"a flood", script("flood", "/usr/bin/head -c 100000 /dev/zero"),
       FaultKind::PermissionRefusedNoHelper,
       "/dev/sdx: permission refused and no working helper: " + dir.File("flood") +
           " wrote more than a helper answers" + installHint},
      {"a device fault, told as the direct path tells it",
       script("notata", "echo 'it takes no SCSI/ATA pass-through requests'; exit 12"),
       FaultKind::NotAta,
       "/dev/sdx: not an ATA device: it takes no SCSI/ATA pass-through requests"},
      {"a timeout without detail", script("slow", "echo; exit 13"), FaultKind::Timeout,
       "/dev/sdx: the drive did not answer in time"},
      {"a control character in the reason", script("noisy", "printf 'bad\\033[2Jline\\n'; exit 16"),
       FaultKind::IoError, "/dev/sdx: input/output error: bad?[2Jline"},
      {"a refused device", script("device", "echo 'not a block device'; exit 5"),
       FaultKind::PermissionRefused,
       "/dev/sdx: permission refused: diskvigil-ata: not a block device"},
      {"a refused command", script("command", "echo 'command 0xEC is not'; exit 4"),
       FaultKind::BadRequest,
       "/dev/sdx: request not passed to the drive: diskvigil-ata: command 0xEC is not"},
  };
  for (const Case& c : cases) {
    Identify identify;
    std::optional<DeviceFault> fault =
        AtaHelper(c.program).Send("/dev/sdx", SMART_RCV_DRIVE_DATA, identify.in(), identify.out());
    ASSERT_TRUE(fault) << c.name << ": the helper was taken to have answered";
    EXPECT_EQ(fault->kind, c.kind) << c.name << ": " << fault->Text();
    EXPECT_EQ(fault->Text(), c.text) << c.name;
  }
  // Success needs the answer's exact length.
  std::string sector(528, '\x5A');
  std::ofstream(dir.File("answer.bin")) << sector;
  Identify identify;
  EXPECT_EQ(AtaHelper(script("answers", ("cat " + dir.File("answer.bin")).c_str()))
                .Send("/dev/sdx", SMART_RCV_DRIVE_DATA, identify.in(), identify.out()),
            std::nullopt);
  EXPECT_EQ(identify.answer.bBuffer[511], 0x5A);
  EXPECT_EQ(AtaHelper(script("opens", "exit 0")).Open("/dev/sdx"), std::nullopt);
}

TEST(AtaHelperClient, ChecksADeviceOnceUntilARequestFindsItGone) {
  test::TempDir dir;
  std::string runs = dir.File("runs");
  // Opens anything; every request finds the device gone.
  std::string helper = Script(
      dir, "helper",
      "echo \"$@\" >> " + runs + "; case \"$1\" in --open) exit 0 ;; *) echo; exit 10 ;; esac");
  AtaHelper served(helper);
  auto runCount = [&] {
    std::ifstream lines(runs);
    int count = 0;
    for (std::string line; std::getline(lines, line);) ++count;
    return count;
  };
  EXPECT_EQ(served.Open("/dev/sdx"), std::nullopt);
  EXPECT_EQ(served.Open("/dev/sdx"), std::nullopt);
  EXPECT_EQ(runCount(), 1) << "the second open asked the helper again";
  EXPECT_EQ(served.Open("/dev/sdy"), std::nullopt);
  EXPECT_EQ(runCount(), 2) << "another device is checked on its own";
  Identify identify;
  std::optional<DeviceFault> gone =
      served.Send("/dev/sdx", SMART_RCV_DRIVE_DATA, identify.in(), identify.out());
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->Text(), "/dev/sdx: no such device");
  EXPECT_EQ(served.Open("/dev/sdx"), std::nullopt);
  EXPECT_EQ(runCount(), 4) << "a device found gone was not checked again";
}

TEST(AtaHelperClient, RunsTheHelperThroughItsLauncher) {
  test::TempDir dir;
  std::string mark = dir.File("launched");
  std::string launcher = Script(dir, "launcher", "echo \"$@\" > " + mark + "; exec \"$@\"");
  std::optional<DeviceFault> fault = AtaHelper(DV_ATA_HELPER_PATH, launcher).Open("/dev/null");
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->Text(), "/dev/null: permission refused: diskvigil-ata: not a block device");
  std::ifstream launched(mark);
  std::string line;
  std::getline(launched, line);
  EXPECT_EQ(line, std::string(DV_ATA_HELPER_PATH) + " --open /dev/null");
}

TEST(AtaHelperClient, AFaultThroughTheHelperReadsAsTheDirectPathsFault) {
  test::TempDir dir;
  test::LoopDevice loop(dir);
  if (loop.path().empty()) GTEST_SKIP() << loop.problem();
  Identify direct, helped;
  auto opened = SgAtaChannel::Open(loop.path());
  ASSERT_TRUE(std::holds_alternative<SgAtaChannel>(opened));
  std::optional<DeviceFault> fromDirect =
      std::get<SgAtaChannel>(opened).Send(SMART_RCV_DRIVE_DATA, direct.in(), direct.out());
  std::optional<DeviceFault> fromHelper =
      AtaHelper(DV_ATA_HELPER_PATH)
          .Send(loop.path(), SMART_RCV_DRIVE_DATA, helped.in(), helped.out());
  ASSERT_TRUE(fromDirect && fromHelper);
  EXPECT_EQ(fromHelper->kind, FaultKind::NotAta);
  EXPECT_EQ(fromHelper->Text(), fromDirect->Text());
}

TEST(AtaFallback, AUserIsServedThroughTheHelperAndToldWhyWhenNeitherWorks) {
  test::TempDir dir;
  test::LoopDevice loop(dir);
  if (loop.path().empty()) GTEST_SKIP() << loop.problem();
  std::string problem;
  std::optional<std::string> privileged = test::PrivilegedHelperCopy(dir, problem);
  if (!privileged) GTEST_SKIP() << problem;
  const std::string device = loop.path();
  const std::string hint =
      "; run as root, or install the helper with its capabilities (cmake --install as root)";
  struct Case {
    const char* name;
    std::optional<AtaHelper> helper;
    std::string expected;  // what opening and one IDENTIFY did, as the child reports it
  };
  const Case cases[] = {
      {"no helper", std::nullopt,
       "not opened: " + device +
           ": permission refused: reading the drive's health needs root (or read access to the "
           "device and the CAP_SYS_RAWIO capability)"},
      {"a missing helper", AtaHelper(dir.File("none")),
       "not opened: " + device + ": permission refused and no working helper: " + dir.File("none") +
           " is missing" + hint},
      {"the helper without its capabilities", AtaHelper(DV_ATA_HELPER_PATH),
       "not opened: " + device +
           ": permission refused and no working helper: " + DV_ATA_HELPER_PATH +
           " cannot stand in: it lacks CAP_SYS_RAWIO (its file capability is not set)" + hint},
      // The loop device refuses ATA pass-through: the kernel said so to the helper's request.
      {"the helper with its capabilities", AtaHelper(*privileged),
       "opened through the helper; identify: " + device +
           ": not an ATA device: it takes no SCSI/ATA pass-through requests"},
  };
  for (const Case& c : cases) {
    std::string report = test::RunAsNobody([&] {
      LinuxPlatform platform({device}, {}, c.helper);
      auto channel = platform.OpenChannel(ChannelTarget::PhysicalDrive(0));
      if (!channel) return "not opened: " + platform.DeviceTrouble();
      auto* ata = dynamic_cast<AtaChannel*>(channel.get());
      std::string text =
          ata && ata->ThroughHelper() ? "opened through the helper" : "opened by this process";
      Identify identify;
      bool answered = channel->Control(SMART_RCV_DRIVE_DATA, identify.in(), identify.out());
      return text + "; identify: " + (answered ? "answered" : platform.DeviceTrouble());
    });
    EXPECT_EQ(report, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace dv::linuxdev

// The Linux backend's side of the privileged helper: what a broken or refusing helper is reported
// as, one run of it serving a whole status check, and a user who may not reach a drive being
// served through the helper, with the reason given when neither way works.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/ata_commands.h"
#include "engine/drive_table.h"
#include "platform/linux/ata_channel.h"
#include "platform/linux/ata_helper.h"
#include "platform/linux/ata_helper_protocol.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/sg_ata_channel.h"
#include "support/loop_device.h"
#include "support/unprivileged.h"

namespace dv::linuxdev {
namespace {

using platform::AtaRegisters;
using platform::ChannelTarget;
using platform::DeviceFault;
using platform::FaultKind;
using Bytes = std::vector<uint8_t>;

// The one request every helper test below sends.
const platform::AtaCommand kIdentify = IdentifyCommand(0, true);

// Writes a shell script and sets its mode; the default 0755 makes it runnable, and a caller passes
// 0644 for a script that cannot be started.
std::string Script(const test::TempDir& dir, const std::string& name, const std::string& body,
                   mode_t mode = 0755) {
  std::string path = dir.File(name);
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  ::chmod(path.c_str(), mode);
  return path;
}

// A file holding these answer frames, for a script to send.
std::string Frames(const test::TempDir& dir, const std::string& name,
                   const std::vector<Bytes>& frames) {
  // Binary mode, so the frame bytes reach the file unchanged.
  std::ofstream out(dir.File(name), std::ios::binary);
  for (const Bytes& frame : frames)
    out.write(reinterpret_cast<const char*>(frame.data()), frame.size());
  return dir.File(name);
}

// An answer frame whose payload is the reason text, as a helper sends it when it gives up.
Bytes Reason(HelperExit status, const std::string& reason) {
  return EncodeHelperAnswer(status,
                            {reinterpret_cast<const uint8_t*>(reason.data()), reason.size()});
}

// The answer to the open: Done with an empty payload.
const Bytes kOpened = EncodeHelperAnswer(HelperExit::Done, {});

// The helper's session on "/dev/sdx" with one IDENTIFY sent through it: the fault of the start or
// of the command, or nothing when it was answered.
std::optional<DeviceFault> IdentifyThrough(const AtaHelper& helper, Sector& sector) {
  // Start gives either a fault or a running session; a fault here means the command was never
  // sent.
  auto started = helper.Start("/dev/sdx");
  if (auto* fault = std::get_if<DeviceFault>(&started)) return *fault;
  AtaRegisters returned;
  // Send returns no fault when the command was answered, and the registers and sector are filled
  // from the answer.
  return std::get<std::unique_ptr<HelperSession>>(started)->Send(kIdentify, sector, returned);
}

TEST(AtaHelperClient, TellsWhatAHelperThatDoesNotServeDid) {
  test::TempDir dir;
  // Appended to every fault that means no usable helper was found; a device refused by a working
  // helper gets no hint.
  const std::string installHint =
      "; run as root, or install the helper with its capabilities (cmake --install as root)";
  const std::string noHelper = "/dev/sdx: permission refused and no working helper: ";
  struct Case {
    const char* name;
    std::string program;
    FaultKind kind;
    std::string text;
  };
  // A helper that opens the device, reads the one request and answers it with `answer`.
  auto answering = [&](const char* name, const Bytes& answer) {
    std::string frames = Frames(dir, std::string(name) + ".bin", {answer});
    std::string opened = Frames(dir, std::string(name) + ".open", {kOpened});
    return Script(dir, name, "cat " + opened + "; head -c 16 >/dev/null; cat " + frames);
  };
  // A helper whose answer to the open is `answer`.
  auto opening = [&](const char* name, const Bytes& answer) {
    return Script(dir, name, "cat " + Frames(dir, std::string(name) + ".open", {answer}));
  };
  // The cases that cannot be started, end early, answer badly or lack privilege become
  // PermissionRefusedNoHelper; a refused device and the command's own faults keep the kind the
  // helper reported.
  const Case cases[] = {
      {"missing", dir.File("none"), FaultKind::PermissionRefusedNoHelper,
       noHelper + dir.File("none") + " is missing" + installHint},
      {"not executable", Script(dir, "plain", "exit 0", 0644), FaultKind::PermissionRefusedNoHelper,
       noHelper + dir.File("plain") + " cannot be started (Permission denied)" + installHint},
      {"killed", Script(dir, "killed", "kill -9 $$"), FaultKind::PermissionRefusedNoHelper,
       noHelper + dir.File("killed") + " ended with signal 9" + installHint},
      {"ends without a word", Script(dir, "mute", "exit 3"), FaultKind::PermissionRefusedNoHelper,
       noHelper + dir.File("mute") + " ended without answering (exit code 3)" + installHint},
      {"lacks its privilege",
       opening("unprivileged", Reason(HelperExit::PermissionRefused, "it lacks CAP_SYS_RAWIO")),
       FaultKind::PermissionRefusedNoHelper,
       noHelper + dir.File("unprivileged") + " cannot stand in: it lacks CAP_SYS_RAWIO" +
           installHint},
      {"a status of no meaning", opening("odd", Reason(static_cast<HelperExit>(77), "confused")),
       FaultKind::PermissionRefusedNoHelper,
       noHelper + dir.File("odd") + " failed (status 77): confused" + installHint},
      {"a refused device",
       opening("device", Reason(HelperExit::DeviceRefused, "not a block device")),
       FaultKind::PermissionRefused,
       "/dev/sdx: permission refused: diskvigil-ata: not a block device"},
      {"a short answer", answering("short", EncodeHelperAnswer(HelperExit::Done, Bytes{1, 2, 3})),
       FaultKind::PermissionRefusedNoHelper,
       noHelper + dir.File("short") + " answered 3 bytes instead of 519" + installHint},
      {"a flood", Script(dir, "flood", "yes | /usr/bin/head -c 100000"),
       FaultKind::PermissionRefusedNoHelper,
       noHelper + dir.File("flood") + " wrote more than a helper answers" + installHint},
      {"a device fault, told as the direct path tells it",
       answering("notata",
                 Reason(HelperExit::NotThisProtocol, "it takes no SCSI/ATA pass-through requests")),
       FaultKind::NotThisProtocol,
       "/dev/sdx: not an ATA device: it takes no SCSI/ATA pass-through requests"},
      {"a timeout without detail", answering("slow", Reason(HelperExit::Timeout, "")),
       FaultKind::Timeout, "/dev/sdx: the drive did not answer in time"},
      {"a control character in the reason",
       answering("noisy", Reason(HelperExit::IoError, "bad\033[2Jline\n")), FaultKind::IoError,
       "/dev/sdx: input/output error: bad?[2Jline"},
      {"a refused command",
       answering("command", Reason(HelperExit::CommandRefused, "command 0xEC is not")),
       FaultKind::BadRequest,
       "/dev/sdx: request not passed to the drive: diskvigil-ata: command 0xEC is not"},
  };
  // Each case starts its own helper program, so nothing one case leaves behind is seen by the
  // next.
  for (const Case& c : cases) {
    Sector sector;
    std::optional<DeviceFault> fault = IdentifyThrough(AtaHelper(c.program), sector);
    // A case that reports no fault stops the whole test, since the fault's fields are read next.
    ASSERT_TRUE(fault) << c.name << ": the helper was taken to have answered";
    EXPECT_EQ(fault->kind, c.kind) << c.name << ": " << fault->Text();
    EXPECT_EQ(fault->Text(), c.text) << c.name;
  }
  // Success needs the answer's exact length: the registers and the sector.
  Bytes sector(SECTOR_SIZE, 0x5A);
  Sector answered{};
  EXPECT_EQ(
      IdentifyThrough(AtaHelper(answering("answers", EncodeHelperDone({}, sector))), answered),
      std::nullopt);
  // The sector's last byte shows the whole 512 bytes were copied out of the answer.
  EXPECT_EQ(answered[511], 0x5A);
}

TEST(AtaHelperClient, RunsTheHelperThroughItsLauncher) {
  test::TempDir dir;
  std::string mark = dir.File("launched");
  // The launcher writes its arguments into the mark file and then runs them, so the helper still
  // runs and answers.
  std::string launcher = Script(dir, "launcher", "echo \"$@\" > " + mark + "; exec \"$@\"");
  auto started = AtaHelper(DV_ATA_HELPER_PATH, launcher).Start("/dev/null");
  // The real helper refuses /dev/null, and that refusal's text shows the helper itself ran behind
  // the launcher.
  ASSERT_TRUE(std::holds_alternative<DeviceFault>(started));
  EXPECT_EQ(
      std::get<DeviceFault>(started).Text(),
      "/dev/null: permission refused: diskvigil-ata: not a block device or an NVMe controller");
  std::ifstream launched(mark);
  std::string line;
  std::getline(launched, line);
  // The launcher got the helper's path first and the device after it.
  EXPECT_EQ(line, std::string(DV_ATA_HELPER_PATH) + " /dev/null");
}

TEST(AtaHelperClient, AFaultThroughTheHelperReadsAsTheDirectPathsFault) {
  test::TempDir dir;
  test::LoopDevice loop(dir);
  // Skipped where no loop device can be set up.
  if (loop.path().empty()) GTEST_SKIP() << loop.problem();
  Sector sector;
  AtaRegisters returned;
  // The direct path opens the device itself; the run here needs access to the loop device.
  auto opened = SgAtaChannel::Open(loop.path());
  ASSERT_TRUE(std::holds_alternative<SgAtaChannel>(opened));
  std::optional<DeviceFault> fromDirect =
      std::get<SgAtaChannel>(opened).Send(kIdentify, sector, returned);
  auto started = AtaHelper(DV_ATA_HELPER_PATH).Start(loop.path());
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<HelperSession>>(started));
  auto& session = std::get<std::unique_ptr<HelperSession>>(started);
  std::optional<DeviceFault> fromHelper = session->Send(kIdentify, sector, returned);
  // Both paths must report a fault before either one's text is read.
  ASSERT_TRUE(fromDirect && fromHelper);
  EXPECT_EQ(fromHelper->kind, FaultKind::NotThisProtocol);
  EXPECT_EQ(fromHelper->Text(), fromDirect->Text());
  // The drive's refusal ends nothing: the same run takes the next command.
  std::optional<DeviceFault> again =
      session->Send(SmartCommand(0, SMART_RETURN_STATUS), sector, returned);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->kind, FaultKind::NotThisProtocol) << again->Text();
}

TEST(AtaFallback, OneRunOfTheHelperServesAWholeStatusCheck) {
  test::TempDir dir;
  test::LoopDevice loop(dir);
  if (loop.path().empty()) GTEST_SKIP() << loop.problem();
  // A helper that answers every command as a healthy drive does, and notes each run and command.
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to be served as nobody";
  // The directory must be searchable and the log writable by nobody, or the script could not run
  // and log.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string log = dir.File("runs");
  std::ofstream(log).flush();
  ASSERT_EQ(::chmod(log.c_str(), 0666), 0);
  // The register pair that a passing SMART RETURN STATUS answers with, so each check reports
  // status 0.
  platform::AtaRegisters good;
  good.lbaMid = SMART_CYL_LOW;
  good.lbaHigh = SMART_CYL_HI;
  const std::string opened = Frames(dir, "opened.bin", {kOpened});
  const std::string done = Frames(dir, "done.bin", {EncodeHelperDone(good, {})});
  // The script logs "run", answers the open, then reads 16-byte requests until fewer than 16
  // arrive, logging "command" and answering Done for each; the embedded newline starts the loop on
  // a new script line.
  const std::string helper =
      Script(dir, "healthy",
             "echo run >> " + log + "; cat " + opened +
                 "\nwhile [ \"$(head -c 16 | wc -c)\" -eq 16 ]; do echo command >> " + log +
                 "; cat " + done + "; done");
  // The lambda runs as nobody, so the platform cannot open the loop device itself and falls back
  // to the helper.
  std::string report = test::RunAsNobody([&] {
    LinuxPlatform platform({loop.path()}, {}, AtaHelper(helper));
    CDriveTable table(platform);
    table.osVersion.dwPlatformId = 2;
    return "status " + std::to_string(table.CheckDriveStatus(0)) + ", " +
           std::to_string(table.CheckDriveStatus(0));
  });
  EXPECT_EQ(report, "status 0, 0");
  std::ifstream lines(log);
  std::vector<std::string> seen;
  for (std::string line; std::getline(lines, line);) seen.push_back(line);
  // Three commands per check within one run, and a new run for the second check: the session
  // neither ends between a check's commands nor lasts from one check into the next.
  const std::vector<std::string> oneRunPerCheck = {"run", "command", "command", "command",
                                                   "run", "command", "command", "command"};
  EXPECT_EQ(seen, oneRunPerCheck) << "enable, status, status: one run of the helper per check";
}

TEST(AtaFallback, AUserIsServedThroughTheHelperAndToldWhyWhenNeitherWorks) {
  test::TempDir dir;
  test::LoopDevice loop(dir);
  if (loop.path().empty()) GTEST_SKIP() << loop.problem();
  std::string problem;
  // A copy of the helper with its file capabilities set, or no copy and the reason in `problem`.
  std::optional<std::string> privileged = test::PrivilegedHelperCopy(dir, problem);
  if (!privileged) GTEST_SKIP() << problem;
  const std::string device = loop.path();
  const std::string hint =
      "; run as root, or install the helper with its capabilities (cmake --install as root)";
  struct Case {
    const char* name;
    // No helper at all when empty, so opening fails with the direct path's own reason.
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
      // Drive 0 is the first device in the list the platform was given, here the loop device.
      platform::OpenedChannel opened = platform.OpenChannel(ChannelTarget::PhysicalDrive(0));
      if (!opened) return "not opened: " + opened.fault.Text();
      // The cast yields null for a channel that is not an AtaChannel, which is then reported as
      // opened by this process.
      auto* ata = dynamic_cast<AtaChannel*>(opened.channel.get());
      std::string text =
          ata && ata->ThroughHelper() ? "opened through the helper" : "opened by this process";
      Sector sector;
      AtaRegisters returned;
      // The IDENTIFY goes through whichever path opened the channel; the report names that path
      // and the outcome.
      std::optional<DeviceFault> fault = opened.channel->Ata(kIdentify, sector, returned);
      return text + "; identify: " + (fault ? fault->Text() : "answered");
    });
    EXPECT_EQ(report, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace dv::linuxdev

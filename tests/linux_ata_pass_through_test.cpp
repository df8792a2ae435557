// The translation between the engine's ATA commands and ATA PASS-THROUGH (16): the command block
// each command becomes, which answers count as success, and what the engine reads back.
#include <gtest/gtest.h>

#include <vector>

#include "engine/drive_table.h"
#include "platform/linux/ata_pass_through.h"

namespace dv::linuxdev {
namespace {

using Bytes = std::vector<uint8_t>;
using platform::AtaCommand;
using platform::AtaData;
using platform::AtaRegisters;

// Registers are filled in the order features, count, sector number, cylinder low, cylinder high,
// drive/head, command.
AtaCommand Command(uint8_t command, uint8_t features, uint8_t cylLow, uint8_t cylHigh,
                   uint8_t driveHead, AtaData data, bool registers = false, uint8_t sectorCount = 0,
                   uint8_t sectorNumber = 0) {
  AtaCommand c;
  c.registers = {features, sectorCount, sectorNumber, cylLow, cylHigh, driveHead, command};
  c.data = data;
  c.returnsRegisters = registers;
  return c;
}

// ADD_FAILURE does not stop the test, so the caller's loop goes on with the remaining cases after
// a refusal.
PassThroughPlan MustPlan(const AtaCommand& command) {
  auto planned = PlanPassThrough(command);
  if (auto* fault = std::get_if<DeviceFault>(&planned)) {
    ADD_FAILURE() << "refused: " << fault->Text();
    return {};
  }
  return std::get<PassThroughPlan>(planned);
}

// Byte 0 is the ATA PASS-THROUGH (16) opcode 0x85. Features go to byte 4, count to byte 6, sector
// number to byte 8, and the cylinder registers to bytes 10 and 12. Drive/head goes to byte 13 and
// the command to byte 14; the odd bytes between stay 0.
TEST(AtaPassThrough, EachCommandBecomesItsCommandBlock) {
  constexpr AtaData In = AtaData::In, None = AtaData::None;
  struct Case {
    const char* name;
    AtaCommand command;
    std::array<uint8_t, 16> cdb;
    bool dataIn, registers;
  };
  // Byte 1: protocol << 1 (4 PIO data-in, 3 non-data). Byte 2: 0x0E = from the device, count in
  // blocks, length in COUNT; 0x20 = CK_COND. Registers land unchanged in bytes 4-14.
  const Case cases[] = {
      {"identify device",
       Command(0xEC, 0, 0, 0, 0xA0, In),
       {0x85, 0x08, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0xEC, 0},
       true,
       false},
      {"identify packet device",
       Command(0xA1, 0, 0, 0, 0xB0, In),
       {0x85, 0x08, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xB0, 0xA1, 0},
       true,
       false},
      {"read values",
       Command(0xB0, 0xD0, 0x4F, 0xC2, 0xA0, In),
       {0x85, 0x08, 0x0E, 0, 0xD0, 0, 0, 0, 0, 0, 0x4F, 0, 0xC2, 0xA0, 0xB0, 0},
       true,
       false},
      {"read thresholds",
       Command(0xB0, 0xD1, 0x4F, 0xC2, 0xB0, In),
       {0x85, 0x08, 0x0E, 0, 0xD1, 0, 0, 0, 0, 0, 0x4F, 0, 0xC2, 0xB0, 0xB0, 0},
       true,
       false},
      {"enable, sector registers kept",
       Command(0xB0, 0xD8, 0x4F, 0xC2, 0xA0, None, false, 0x66, 0x55),
       {0x85, 0x06, 0x00, 0, 0xD8, 0, 0x66, 0, 0x55, 0, 0x4F, 0, 0xC2, 0xA0, 0xB0, 0},
       false,
       false},
      {"disable",
       Command(0xB0, 0xD9, 0x4F, 0xC2, 0xA0, None),
       {0x85, 0x06, 0x00, 0, 0xD9, 0, 0, 0, 0, 0, 0x4F, 0, 0xC2, 0xA0, 0xB0, 0},
       false,
       false},
      {"return status",
       Command(0xB0, 0xDA, 0x4F, 0xC2, 0xB0, None, true),
       {0x85, 0x06, 0x20, 0, 0xDA, 0, 0, 0, 0, 0, 0x4F, 0, 0xC2, 0xB0, 0xB0, 0},
       false,
       true},
  };
  // Each case checks the command block together with the data-in and registers flags.
  for (const Case& c : cases) {
    PassThroughPlan plan = MustPlan(c.command);
    EXPECT_EQ(plan.cdb, c.cdb) << c.name;
    EXPECT_EQ(plan.dataIn, c.dataIn) << c.name;
    EXPECT_EQ(plan.wantsRegisters, c.registers) << c.name;
  }
}

// Any command outside the allowed set, or one with the wrong data phase or registers request, is
// refused with BadRequest before a command block is built.
TEST(AtaPassThrough, RefusesCommandsThatAreNotIdentifyOrSmartQueries) {
  constexpr AtaData In = AtaData::In, None = AtaData::None;
  struct Case {
    const char* name;
    AtaCommand command;
  };
  const Case cases[] = {
      {"a write command", Command(0x30, 0, 0, 0, 0xA0, None)},
      {"security erase", Command(0xF4, 0, 0, 0, 0xA0, None)},
      {"S.M.A.R.T. write log", Command(0xB0, 0xD6, 0x4F, 0xC2, 0xA0, None)},
      {"S.M.A.R.T. offline test", Command(0xB0, 0xD4, 0x4F, 0xC2, 0xA0, None)},
      {"a data request without its data phase", Command(0xB0, 0xD0, 0x4F, 0xC2, 0xA0, None)},
      {"identify without its data phase", Command(0xEC, 0, 0, 0, 0xA0, None)},
      {"enable with a data phase", Command(0xB0, 0xD8, 0x4F, 0xC2, 0xA0, In)},
      {"status without asking for the registers", Command(0xB0, 0xDA, 0x4F, 0xC2, 0xA0, None)},
      {"identify asking for the registers", Command(0xEC, 0, 0, 0, 0xA0, In, true)},
  };
  // Refusal must come from planning itself, with no SCSI answer involved.
  for (const Case& c : cases) {
    auto planned = PlanPassThrough(c.command);
    ASSERT_TRUE(std::holds_alternative<DeviceFault>(planned)) << c.name << " was planned";
    EXPECT_EQ(std::get<DeviceFault>(planned).kind, FaultKind::BadRequest) << c.name;
  }
}

// Canned sense buffers as the kernel's ATA translation writes them.
const Bytes kDescriptorGood = {0x72, 0x01, 0x00, 0x1D, 0,    0,    0,    0x0E, 0x09, 0x0C, 0x00,
                               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4F, 0x00, 0xC2, 0xA0, 0x50};
// Bytes 10 and 11 carry 0xF4 and 0x2C, which the engine reads as cylinder low and high.
const Bytes kFixedExceeded = {0x70, 0x00, 0x01, 0x00, 0x50, 0xA0, 0x00, 0x0A, 0x00,
                              0x00, 0xF4, 0x2C, 0x00, 0x1D, 0x00, 0x00, 0x00, 0x00};
// This matches kDescriptorGood except for byte 11, the error, and the final status byte, and it is
// judged DeviceAborted.
const Bytes kDescriptorAborted = {0x72, 0x0B, 0x00, 0x00, 0,    0,    0,    0x0E, 0x09, 0x0C, 0x00,
                                  0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4F, 0x00, 0xC2, 0xA0, 0x51};
// Judged DeviceAborted for identify even though it carries no ATA registers.
const Bytes kAbortedNoRegisters = {0x70, 0x00, 0x0B, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x00, 0x00};
const Bytes kIllegalRequest = {0x70, 0x00, 0x05, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x20, 0x00};
const Bytes kMediumError = {0x72, 0x03, 0x11, 0x04, 0, 0, 0, 0};
// Keeping only 14 bytes cuts off the register bytes, so a status request that needs them gets
// NoRegisters.
const Bytes kTruncated(kDescriptorGood.begin(), kDescriptorGood.begin() + 14);

// JudgeOutcome turns SCSI status, host and driver codes, residual and sense into a fault or a
// success. A success carries registers only when the plan asked for them.
TEST(AtaPassThrough, JudgesWhatTheScsiLayerAnswered) {
  const PassThroughPlan dataIn = MustPlan(Command(0xEC, 0, 0, 0, 0xA0, AtaData::In));
  const PassThroughPlan status =
      MustPlan(Command(0xB0, 0xDA, 0x4F, 0xC2, 0xA0, AtaData::None, true));
  const PassThroughPlan enable = MustPlan(Command(0xB0, 0xD8, 0x4F, 0xC2, 0xA0, AtaData::None));
  struct Case {
    const char* name;
    const PassThroughPlan& plan;
    uint8_t scsiStatus;
    uint16_t host, driver;
    int residual;
    Bytes sense;
    std::optional<FaultKind> fault;  // none: success
    int lbaMid = -1;                 // on success with registers
  };
  // The status requests come back with SCSI status 0x02 and driver 0x08 yet succeed, because the
  // registers are read from the sense. The same status with no sense, on enable, is an IoError.
  const Case cases[] = {
      {"sector read", dataIn, 0x00, 0, 0, 0, {}, std::nullopt},
      {"enable", enable, 0x00, 0, 0, 0, {}, std::nullopt},
      {"status, descriptor sense", status, 0x02, 0, 0x08, 0, kDescriptorGood, std::nullopt, 0x4F},
      {"status, fixed sense", status, 0x02, 0, 0x08, 0, kFixedExceeded, std::nullopt, 0xF4},
      {"status aborted by the drive", status, 0x02, 0, 0x08, 0, kDescriptorAborted,
       FaultKind::DeviceAborted},
      {"identify aborted, no registers", dataIn, 0x02, 0, 0x08, 0, kAbortedNoRegisters,
       FaultKind::DeviceAborted},
      {"status with truncated sense", status, 0x02, 0, 0x08, 0, kTruncated, FaultKind::NoRegisters},
      {"status without sense", status, 0x00, 0, 0, 0, {}, FaultKind::NoRegisters},
      {"not an ATA device", dataIn, 0x02, 0, 0x08, 0, kIllegalRequest, FaultKind::NotThisProtocol},
      {"medium error", dataIn, 0x02, 0, 0x08, 0, kMediumError, FaultKind::IoError},
      {"timeout reported by the host", dataIn, 0x00, 0x03, 0, 512, {}, FaultKind::Timeout},
      {"timeout reported by the driver", status, 0x00, 0, 0x06, 0, {}, FaultKind::Timeout},
      {"device gone", enable, 0x00, 0x01, 0, 0, {}, FaultKind::NoSuchDevice},
      {"other transport error", enable, 0x00, 0x07, 0, 0, {}, FaultKind::IoError},
      {"check condition without sense", enable, 0x02, 0, 0, 0, {}, FaultKind::IoError},
      {"busy", enable, 0x08, 0, 0, 0, {}, FaultKind::IoError},
      {"short sector", dataIn, 0x00, 0, 0, 12, {}, FaultKind::IoError},
  };
  // Each outcome is judged against the plan of the case's command.
  for (const Case& c : cases) {
    ScsiOutcome outcome{c.scsiStatus, c.host, c.driver, c.residual, c.sense};
    auto judged = JudgeOutcome(c.plan, outcome);
    if (c.fault) {
      ASSERT_TRUE(std::holds_alternative<DeviceFault>(judged)) << c.name << " counted as success";
      EXPECT_EQ(std::get<DeviceFault>(judged).kind, *c.fault)
          << c.name << ": " << std::get<DeviceFault>(judged).Text();
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<std::optional<AtaRegisters>>(judged))
        << c.name << ": " << std::get<DeviceFault>(judged).Text();
    const auto& registers = std::get<std::optional<AtaRegisters>>(judged);
    // -1 means the registers are not checked for this case.
    if (c.lbaMid >= 0) {
      ASSERT_TRUE(registers.has_value()) << c.name;
      EXPECT_EQ(registers->lbaMid, c.lbaMid) << c.name;
    }
  }
  // Every register comes back in its place: the error where the features went, the status
  // where the command went.
  const Bytes everyRegister = {0x72, 0x01, 0x00, 0x1D, 0,    0,    0,    0x0E, 0x09, 0x0C, 0x00,
                               0x04, 0x00, 0x01, 0x00, 0x02, 0x00, 0xF4, 0x00, 0x2C, 0xA0, 0x50};
  // The expected registers come out as follows: byte 11 (0x04) goes to features, 13 (0x01) to
  // count, 15 (0x02) to number, 17 and 19 to the cylinders, 20 to drive/head and 21 to the command
  // slot.
  auto judged = JudgeOutcome(status, ScsiOutcome{0x02, 0, 0x08, 0, everyRegister});
  ASSERT_TRUE(std::holds_alternative<std::optional<AtaRegisters>>(judged));
  EXPECT_EQ(std::get<std::optional<AtaRegisters>>(judged),
            (AtaRegisters{0x04, 0x01, 0x02, 0xF4, 0x2C, 0xA0, 0x50}));
}

// A channel that runs the translation on canned SCSI answers, so the engine's own command
// building and decoding meet it as they would meet a drive.
class CannedChannel : public platform::DeviceChannel {
 public:
  // Every command sent on this channel is judged against the same canned outcome.
  explicit CannedChannel(ScsiOutcome outcome) : DeviceChannel("/dev/canned"), outcome_(outcome) {}
  // Plans and judges just as a real channel would. "returned" is written only when registers came
  // back.
  platform::DeviceResult Ata(const AtaCommand& command, Sector&, AtaRegisters& returned) override {
    auto planned = PlanPassThrough(command);
    if (auto* fault = std::get_if<DeviceFault>(&planned)) return *fault;
    auto judged = JudgeOutcome(std::get<PassThroughPlan>(planned), outcome_);
    if (auto* fault = std::get_if<DeviceFault>(&judged)) return *fault;
    if (const auto& registers = std::get<std::optional<AtaRegisters>>(judged))
      returned = *registers;
    // No result value here means the command succeeded.
    return std::nullopt;
  }

 private:
  ScsiOutcome outcome_;
};

// "outcome" must be set before the table opens a channel, because each channel copies it when it
// opens.
class CannedPlatform : public platform::DevicePlatform {
 public:
  ScsiOutcome outcome;
  // Returns 2, matching the platform id the test puts into the table.
  int PlatformId() const override { return 2; }
  platform::OpenedChannel OpenChannel(const platform::ChannelTarget&) override {
    return {std::make_unique<CannedChannel>(outcome), {}};
  }
  // No volumes, and every free-space query fails, so only the drive path is exercised.
  std::vector<std::string> LogicalDriveStrings() override { return {}; }
  bool DiskFreeSpace(const std::string&, platform::FreeSpace&) override { return false; }
};

TEST(AtaPassThrough, TheEngineDecodesTheVerdictFromEitherSenseFormat) {
  // Writes the exceeded values into bytes 17 and 19, the cylinder positions of descriptor sense.
  const Bytes descriptorExceeded = [] {
    Bytes b = kDescriptorGood;
    b[17] = 0xF4;
    b[19] = 0x2C;
    return b;
  }();
  // Writes the good values into bytes 10 and 11, the cylinder positions of fixed sense.
  const Bytes fixedGood = [] {
    Bytes b = kFixedExceeded;
    b[10] = 0x4F;
    b[11] = 0xC2;
    return b;
  }();
  struct Case {
    const char* name;
    Bytes sense;
    int verdict;
  };
  const Case cases[] = {
      {"descriptor, good", kDescriptorGood, 0},
      {"descriptor, exceeded", descriptorExceeded, 1},
      {"fixed, good", fixedGood, 0},
      {"fixed, exceeded", kFixedExceeded, 1},
      {"aborted", kDescriptorAborted, -1},
      {"truncated", kTruncated, -1},
  };
  // A fresh platform and table per case, so one case's answer never reaches another.
  for (const Case& c : cases) {
    CannedPlatform platform;
    platform.outcome = ScsiOutcome{0x02, 0, 0x08, 0, c.sense};
    CDriveTable table(platform);
    table.osVersion.dwPlatformId = 2;
    // The verdict is 0 for good, 1 for exceeded and -1 when no registers could be read.
    EXPECT_EQ(table.ReturnSmartStatus(1), c.verdict) << c.name;
  }
}

}  // namespace
}  // namespace dv::linuxdev

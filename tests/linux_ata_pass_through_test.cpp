// The translation between the engine's drive requests and ATA PASS-THROUGH (16): the command
// block each request becomes, which answers count as success, and what the engine reads back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/drive_table.h"
#include "platform/linux/ata_pass_through.h"

namespace dv::linuxdev {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Header(uint8_t command, uint8_t features, uint8_t cylLow, uint8_t cylHigh, uint8_t driveHead,
             uint8_t sectorCount = 0, uint8_t sectorNumber = 0) {
  SENDCMDINPARAMS request{};
  request.irDriveRegs = {features, sectorCount, sectorNumber, cylLow,
                         cylHigh,  driveHead,   command,      0};
  Bytes bytes(SENDCMDIN_HEADER_SIZE);
  std::memcpy(bytes.data(), &request, bytes.size());
  return bytes;
}

PassThroughPlan MustPlan(uint32_t code, const Bytes& header, std::size_t room) {
  auto planned = PlanPassThrough(code, header, room);
  if (auto* fault = std::get_if<DeviceFault>(&planned)) {
    ADD_FAILURE() << "refused: " << fault->Text();
    return {};
  }
  return std::get<PassThroughPlan>(planned);
}

TEST(AtaPassThrough, EachRequestBecomesItsCommandBlock) {
  struct Case {
    const char* name;
    uint32_t code;
    Bytes header;
    std::size_t room;
    std::array<uint8_t, 16> cdb;
    bool dataIn, registers;
    std::size_t answer;
  };
  // Byte 1: protocol << 1 (4 PIO data-in, 3 non-data). Byte 2: 0x0E = from the device, count in
  // blocks, length in COUNT; 0x20 = CK_COND. Registers land unchanged in bytes 4-14.
  const Case cases[] = {
      {"identify device",
       SMART_RCV_DRIVE_DATA,
       Header(0xEC, 0, 0, 0, 0xA0),
       528,
       {0x85, 0x08, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0xEC, 0},
       true,
       false,
       528},
      {"identify packet device",
       SMART_RCV_DRIVE_DATA,
       Header(0xA1, 0, 0, 0, 0xB0),
       528,
       {0x85, 0x08, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xB0, 0xA1, 0},
       true,
       false,
       528},
      {"read values",
       SMART_RCV_DRIVE_DATA,
       Header(0xB0, 0xD0, 0x4F, 0xC2, 0xA0),
       528,
       {0x85, 0x08, 0x0E, 0, 0xD0, 0, 0, 0, 0, 0, 0x4F, 0, 0xC2, 0xA0, 0xB0, 0},
       true,
       false,
       528},
      {"read thresholds",
       SMART_RCV_DRIVE_DATA,
       Header(0xB0, 0xD1, 0x4F, 0xC2, 0xB0),
       528,
       {0x85, 0x08, 0x0E, 0, 0xD1, 0, 0, 0, 0, 0, 0x4F, 0, 0xC2, 0xB0, 0xB0, 0},
       true,
       false,
       528},
      {"enable, stale sector registers kept",
       SMART_SEND_DRIVE_COMMAND,
       Header(0xB0, 0xD8, 0x4F, 0xC2, 0xA0, 0x66, 0x55),
       16,
       {0x85, 0x06, 0x00, 0, 0xD8, 0, 0x66, 0, 0x55, 0, 0x4F, 0, 0xC2, 0xA0, 0xB0, 0},
       false,
       false,
       16},
      {"disable",
       SMART_SEND_DRIVE_COMMAND,
       Header(0xB0, 0xD9, 0x4F, 0xC2, 0xA0),
       16,
       {0x85, 0x06, 0x00, 0, 0xD9, 0, 0, 0, 0, 0, 0x4F, 0, 0xC2, 0xA0, 0xB0, 0},
       false,
       false,
       16},
      {"return status",
       SMART_SEND_DRIVE_COMMAND,
       Header(0xB0, 0xDA, 0x4F, 0xC2, 0xB0),
       24,
       {0x85, 0x06, 0x20, 0, 0xDA, 0, 0, 0, 0, 0, 0x4F, 0, 0xC2, 0xB0, 0xB0, 0},
       false,
       true,
       24},
  };
  for (const Case& c : cases) {
    PassThroughPlan plan = MustPlan(c.code, c.header, c.room);
    EXPECT_EQ(plan.cdb, c.cdb) << c.name;
    EXPECT_EQ(plan.dataIn, c.dataIn) << c.name;
    EXPECT_EQ(plan.wantsRegisters, c.registers) << c.name;
    EXPECT_EQ(plan.answerLength, c.answer) << c.name;
  }
}

TEST(AtaPassThrough, RefusesRequestsThatAreNotIdentifyOrSmartQueries) {
  struct Case {
    const char* name;
    uint32_t code;
    Bytes header;
    std::size_t room;
  };
  const Case cases[] = {
      {"a write command", SMART_SEND_DRIVE_COMMAND, Header(0x30, 0, 0, 0, 0xA0), 16},
      {"security erase", SMART_SEND_DRIVE_COMMAND, Header(0xF4, 0, 0, 0, 0xA0), 16},
      {"S.M.A.R.T. write log", SMART_SEND_DRIVE_COMMAND, Header(0xB0, 0xD6, 0x4F, 0xC2, 0xA0), 16},
      {"S.M.A.R.T. offline test", SMART_SEND_DRIVE_COMMAND, Header(0xB0, 0xD4, 0x4F, 0xC2, 0xA0),
       16},
      {"data request under the command code", SMART_SEND_DRIVE_COMMAND,
       Header(0xB0, 0xD0, 0x4F, 0xC2, 0xA0), 528},
      {"identify under the command code", SMART_SEND_DRIVE_COMMAND, Header(0xEC, 0, 0, 0, 0xA0),
       528},
      {"enable under the data code", SMART_RCV_DRIVE_DATA, Header(0xB0, 0xD8, 0x4F, 0xC2, 0xA0),
       528},
      {"unknown control code", 0x2D1400, Header(0xEC, 0, 0, 0, 0xA0), 528},
      {"header cut short", SMART_RCV_DRIVE_DATA, Bytes(20, 0), 528},
      {"no room for the sector", SMART_RCV_DRIVE_DATA, Header(0xEC, 0, 0, 0, 0xA0), 527},
      {"no room for the registers", SMART_SEND_DRIVE_COMMAND, Header(0xB0, 0xDA, 0x4F, 0xC2, 0xA0),
       16},
  };
  for (const Case& c : cases) {
    auto planned = PlanPassThrough(c.code, c.header, c.room);
    ASSERT_TRUE(std::holds_alternative<DeviceFault>(planned)) << c.name << " was planned";
    EXPECT_EQ(std::get<DeviceFault>(planned).kind, FaultKind::BadRequest) << c.name;
  }
}

// Canned sense buffers as the kernel's ATA translation writes them.
const Bytes kDescriptorGood = {0x72, 0x01, 0x00, 0x1D, 0,    0,    0,    0x0E, 0x09, 0x0C, 0x00,
                               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4F, 0x00, 0xC2, 0xA0, 0x50};
const Bytes kFixedExceeded = {0x70, 0x00, 0x01, 0x00, 0x50, 0xA0, 0x00, 0x0A, 0x00,
                              0x00, 0xF4, 0x2C, 0x00, 0x1D, 0x00, 0x00, 0x00, 0x00};
const Bytes kDescriptorAborted = {0x72, 0x0B, 0x00, 0x00, 0,    0,    0,    0x0E, 0x09, 0x0C, 0x00,
                                  0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4F, 0x00, 0xC2, 0xA0, 0x51};
const Bytes kAbortedNoRegisters = {0x70, 0x00, 0x0B, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x00, 0x00};
const Bytes kIllegalRequest = {0x70, 0x00, 0x05, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x20, 0x00};
const Bytes kMediumError = {0x72, 0x03, 0x11, 0x04, 0, 0, 0, 0};
const Bytes kTruncated(kDescriptorGood.begin(), kDescriptorGood.begin() + 14);

TEST(AtaPassThrough, JudgesWhatTheScsiLayerAnswered) {
  const PassThroughPlan dataIn = MustPlan(SMART_RCV_DRIVE_DATA, Header(0xEC, 0, 0, 0, 0xA0), 528);
  const PassThroughPlan status =
      MustPlan(SMART_SEND_DRIVE_COMMAND, Header(0xB0, 0xDA, 0x4F, 0xC2, 0xA0), 24);
  const PassThroughPlan enable =
      MustPlan(SMART_SEND_DRIVE_COMMAND, Header(0xB0, 0xD8, 0x4F, 0xC2, 0xA0), 16);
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
      {"not an ATA device", dataIn, 0x02, 0, 0x08, 0, kIllegalRequest, FaultKind::NotAta},
      {"medium error", dataIn, 0x02, 0, 0x08, 0, kMediumError, FaultKind::IoError},
      {"timeout reported by the host", dataIn, 0x00, 0x03, 0, 512, {}, FaultKind::Timeout},
      {"timeout reported by the driver", status, 0x00, 0, 0x06, 0, {}, FaultKind::Timeout},
      {"device gone", enable, 0x00, 0x01, 0, 0, {}, FaultKind::NoSuchDevice},
      {"other transport error", enable, 0x00, 0x07, 0, 0, {}, FaultKind::IoError},
      {"check condition without sense", enable, 0x02, 0, 0, 0, {}, FaultKind::IoError},
      {"busy", enable, 0x08, 0, 0, 0, {}, FaultKind::IoError},
      {"short sector", dataIn, 0x00, 0, 0, 12, {}, FaultKind::IoError},
  };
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
    if (c.lbaMid >= 0) {
      ASSERT_TRUE(registers.has_value()) << c.name;
      EXPECT_EQ(registers->lbaMid, c.lbaMid) << c.name;
    }
  }
}

TEST(AtaPassThrough, WritesTheAnswerTheEngineReads) {
  const PassThroughPlan status =
      MustPlan(SMART_SEND_DRIVE_COMMAND, Header(0xB0, 0xDA, 0x4F, 0xC2, 0xA0), 24);
  SENDCMDOUTPARAMS answer;
  std::memset(&answer, 0xCC, sizeof answer);
  AtaRegisters registers{0x00, 0x01, 0x02, 0xF4, 0x2C, 0xA0, 0x50};
  WriteAnswer(status, {}, registers, {reinterpret_cast<uint8_t*>(&answer), 24});
  EXPECT_EQ(answer.cBufferSize, 8u);
  EXPECT_EQ(answer.DriverStatus.bDriverError, 0);
  EXPECT_EQ(answer.DriverStatus.bIDEError, 0);
  IDEREGS returned;
  std::memcpy(&returned, answer.bBuffer, sizeof returned);
  EXPECT_EQ(returned.bFeaturesReg, 0x00) << "error register";
  EXPECT_EQ(returned.bSectorCountReg, 0x01);
  EXPECT_EQ(returned.bSectorNumberReg, 0x02);
  EXPECT_EQ(returned.bCylLowReg, 0xF4);
  EXPECT_EQ(returned.bCylHighReg, 0x2C);
  EXPECT_EQ(returned.bDriveHeadReg, 0xA0);
  EXPECT_EQ(returned.bCommandReg, 0x50) << "status register";
  EXPECT_EQ(answer.bBuffer[8], 0xCC) << "nothing written past the registers";

  const PassThroughPlan read = MustPlan(SMART_RCV_DRIVE_DATA, Header(0xEC, 0, 0, 0, 0xA0), 528);
  std::array<uint8_t, 512> sector;
  for (std::size_t i = 0; i < sector.size(); ++i) sector[i] = static_cast<uint8_t>(i * 7);
  WriteAnswer(read, sector, std::nullopt, {reinterpret_cast<uint8_t*>(&answer), 528});
  EXPECT_EQ(answer.cBufferSize, 512u);
  EXPECT_EQ(std::memcmp(answer.bBuffer, sector.data(), 512), 0);
}

// A channel that runs the translation on canned SCSI answers, so the engine's own request
// building and decoding meet it as they would meet a drive.
class CannedChannel : public platform::DeviceChannel {
 public:
  explicit CannedChannel(ScsiOutcome outcome) : outcome_(outcome) {}
  bool Control(uint32_t code, std::span<const uint8_t> in, std::span<uint8_t> out) override {
    auto planned = PlanPassThrough(code, in, out.size());
    if (!std::holds_alternative<PassThroughPlan>(planned)) return false;
    const PassThroughPlan& plan = std::get<PassThroughPlan>(planned);
    auto judged = JudgeOutcome(plan, outcome_);
    if (!std::holds_alternative<std::optional<AtaRegisters>>(judged)) return false;
    WriteAnswer(plan, {}, std::get<std::optional<AtaRegisters>>(judged), out);
    return true;
  }

 private:
  ScsiOutcome outcome_;
};

class CannedPlatform : public platform::DevicePlatform {
 public:
  ScsiOutcome outcome;
  int PlatformId() const override { return 2; }
  std::unique_ptr<platform::DeviceChannel> OpenChannel(const platform::ChannelTarget&) override {
    return std::make_unique<CannedChannel>(outcome);
  }
  std::vector<std::string> LogicalDriveStrings() override { return {}; }
  bool DiskFreeSpace(const std::string&, platform::FreeSpace&) override { return false; }
};

TEST(AtaPassThrough, TheEngineDecodesTheVerdictFromEitherSenseFormat) {
  const Bytes descriptorExceeded = [] {
    Bytes b = kDescriptorGood;
    b[17] = 0xF4;
    b[19] = 0x2C;
    return b;
  }();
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
  for (const Case& c : cases) {
    CannedPlatform platform;
    platform.outcome = ScsiOutcome{0x02, 0, 0x08, 0, c.sense};
    CDriveTable table(platform);
    table.osVersion.dwPlatformId = 2;
    EXPECT_EQ(table.ReturnSmartStatus(1), c.verdict) << c.name;
  }
}

}  // namespace
}  // namespace dv::linuxdev

// What the privileged helper lets through: every command the engine builds, and nothing that
// differs from them in any register or in its data phase; and the frames and status codes as
// they travel to and from it.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "engine/ata_commands.h"
#include "platform/linux/ata_helper_protocol.h"
#include "platform/linux/helper_request_check.h"
#include "support/sim_fixture.h"

namespace dv::linuxdev {
namespace {

using platform::AtaCommand;
using platform::AtaData;
using platform::FaultKind;
using Bytes = std::vector<uint8_t>;

// A bay whose start-up and status checks send every kind of drive command: an ATA drive with a
// verdict, one without (so its check reads values and thresholds), one whose verdict is a failure,
// and, on the older platform, an ATAPI position (IDENTIFY PACKET DEVICE).
std::string Bay(int platform) {
  return R"({"platform": )" + std::to_string(platform) + R"(, "deviceMap": )" +
         (platform == 1 ? "45" : "0") + R"(, "drives": [
    {"index": 0, "identify": {"model": "GOOD", "cylinders": 100}, "smart": {}},
    {"index": 1, "type": "atapi", "identify": {"model": "CD"}},
    {"index": 2, "identify": {"model": "NOVERDICT", "cylinders": 100},
     "smart": {"status": ["fails"], "attributes": [{"id": 5, "value": 100, "threshold": 10}]}},
    {"index": 3, "identify": {"model": "BAD", "cylinders": 100}, "smart": {"status": ["exceeded"]}}],
   "volumes": [{"root": "C:\\", "drive": 0, "biosUnit": 128, "totalBytes": 100, "freeBytes": 50}]})";
}

TEST(HelperRequests, EveryCommandTheEngineBuildsIsAllowed) {
  std::set<std::pair<uint8_t, uint8_t>> kinds;  // command, features
  for (int platform : {1, 2}) {
    test::SimRig rig(Bay(platform));
    rig.table.ProbeDrives();
    for (int index = 0; index < 4; ++index) rig.table.CheckDriveStatus(index);
    for (const sim::LoggedRequest& logged : rig.platform.RequestLog()) {
      if (!logged.command) continue;  // the version and drive-map requests never reach a drive
      EXPECT_EQ(CheckHelperRequest(*logged.command), std::nullopt)
          << "platform " << platform << ": " << logged.TraceLine();
      kinds.emplace(logged.command->registers.command, logged.command->registers.features);
    }
  }
  std::set<std::pair<uint8_t, uint8_t>> expected = {{0xEC, 0x00}, {0xA1, 0x00}, {0xB0, 0xD0},
                                                    {0xB0, 0xD1}, {0xB0, 0xD8}, {0xB0, 0xDA}};
  EXPECT_EQ(kinds, expected) << "the bays no longer send every kind of command";
}

AtaCommand Command(uint8_t command, uint8_t features, uint8_t cylLow, uint8_t cylHigh,
                   AtaData data = AtaData::None, bool returnsRegisters = false) {
  AtaCommand c;
  c.registers = {features, 0, 0, cylLow, cylHigh, 0xA0, command};
  c.data = data;
  c.returnsRegisters = returnsRegisters;
  return c;
}

TEST(HelperRequests, AnyOtherCommandIsRefused) {
  const AtaCommand identify = IdentifyCommand(0, true);
  const AtaCommand enable = SmartCommand(0, SMART_ENABLE_OPERATIONS);
  auto changed = [](AtaCommand c, auto change) {
    change(c);
    return c;
  };
  struct Case {
    const char* name;
    AtaCommand command;
    const char* reason;
  };
  const Case cases[] = {
      {"WRITE DMA", Command(0xCA, 0, 0, 0, AtaData::In), "command 0xCA is not"},
      {"WRITE SECTORS", Command(0x30, 0, 0, 0), "command 0x30 is not"},
      {"SECURITY ERASE UNIT", Command(0xF4, 0, 0, 0), "command 0xF4 is not"},
      {"DOWNLOAD MICROCODE", Command(0x92, 0, 0, 0), "command 0x92 is not"},
      {"SMART WRITE LOG", Command(0xB0, 0xD6, 0x4F, 0xC2), "command 0xB0 features 0xD6 is not"},
      {"SMART DISABLE OPERATIONS", SmartCommand(0, SMART_DISABLE_OPERATIONS),
       "features 0xD9 is not"},
      {"SMART EXECUTE OFF-LINE", Command(0xB0, 0xD4, 0x4F, 0xC2), "features 0xD4 is not"},
      {"SMART attribute autosave", Command(0xB0, 0xD2, 0x4F, 0xC2), "features 0xD2 is not"},
      {"identify without its data phase",
       changed(identify, [](AtaCommand& c) { c.data = AtaData::None; }), "without its data phase"},
      {"enable with a data phase", changed(enable, [](AtaCommand& c) { c.data = AtaData::In; }),
       "with a data phase"},
      {"enable asking for the registers",
       changed(enable, [](AtaCommand& c) { c.returnsRegisters = true; }),
       "asking for the output registers"},
      {"status without asking for the registers",
       changed(SmartCommand(0, SMART_RETURN_STATUS),
               [](AtaCommand& c) { c.returnsRegisters = false; }),
       "without asking for the output registers"},
      {"S.M.A.R.T. without its signature", Command(0xB0, 0xD0, 0, 0, AtaData::In),
       "cylinder registers 0x00/0x00"},
      {"S.M.A.R.T. with the failure signature",
       Command(0xB0, 0xDA, 0xF4, 0x2C, AtaData::None, true), "cylinder registers 0xF4/0x2C"},
      {"identify with a signature",
       changed(identify, [](AtaCommand& c) { c.registers.lbaMid = 0x4F; }), "cylinder registers"},
      {"identify with features", changed(identify, [](AtaCommand& c) { c.registers.features = 1; }),
       "command 0xEC is not"},
      {"a sector count", changed(enable, [](AtaCommand& c) { c.registers.count = 1; }),
       "sector count 0x01"},
      {"a sector number", changed(enable, [](AtaCommand& c) { c.registers.lbaLow = 0xF1; }),
       "number 0xF1"},
      {"drive/head with LBA set", changed(enable, [](AtaCommand& c) { c.registers.device = 0xE0; }),
       "drive/head 0xE0"},
  };
  for (const Case& c : cases) {
    std::optional<std::string> refusal = CheckHelperRequest(c.command);
    ASSERT_TRUE(refusal) << c.name << " was allowed";
    EXPECT_NE(refusal->find(c.reason), std::string::npos) << c.name << ": " << *refusal;
  }
  // The drive/head of the second position is the other value the engine sends.
  EXPECT_EQ(CheckHelperRequest(SmartCommand(1, SMART_ENABLE_OPERATIONS)), std::nullopt);
}

TEST(HelperProtocol, ACommandArrivesAsSentAndMalformedFramesAreNamed) {
  AtaCommand status = SmartCommand(1, SMART_RETURN_STATUS);
  Bytes frame = EncodeHelperRequest(status);
  ASSERT_EQ(frame.size(), 16u);
  EXPECT_EQ(frame,
            (Bytes{'D', 'V', 'A', '2', 1, 0x02, 0, 0, 0xDA, 0, 0, 0x4F, 0xC2, 0xB0, 0xB0, 0}));
  auto decoded = DecodeHelperRequest(frame);
  ASSERT_TRUE(std::holds_alternative<AtaCommand>(decoded)) << std::get<std::string>(decoded);
  status.position = 0;  // not sent: the helper serves one device
  EXPECT_EQ(std::get<AtaCommand>(decoded), status);
  EXPECT_EQ(
      std::get<AtaCommand>(DecodeHelperRequest(EncodeHelperRequest(IdentifyCommand(0, false)))),
      IdentifyCommand(0, false));

  auto with = [&](std::size_t offset, uint8_t value) {
    Bytes b = frame;
    b[offset] = value;
    return b;
  };
  struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"nothing", {}, "at least 8 bytes, not 0"},
      {"a header only", Bytes(frame.begin(), frame.begin() + 8), "16 bytes, not 8"},
      {"one byte short", Bytes(frame.begin(), frame.end() - 1), "16 bytes, not 15"},
      {"one byte long",
       [&] {
         Bytes b = frame;
         b.push_back(0);
         return b;
       }(),
       "16 bytes, not 17"},
      {"another protocol", with(3, '1'), "DVA2"},
      {"another kind", with(4, 2), "unknown request kind 2"},
      {"an unknown flag", with(5, 0x06), "reserved"},
      {"a reserved header byte", with(7, 1), "reserved"},
      {"the payload's reserved byte", with(15, 1), "reserved"},
  };
  for (const Case& c : cases) {
    auto refused = DecodeHelperRequest(c.bytes);
    ASSERT_TRUE(std::holds_alternative<std::string>(refused)) << c.name << " was accepted";
    EXPECT_NE(std::get<std::string>(refused).find(c.reason), std::string::npos)
        << c.name << ": " << std::get<std::string>(refused);
  }
}

TEST(HelperProtocol, AnswersArriveWholeAndInOrder) {
  platform::AtaRegisters registers{0, 0, 0, 0x4F, 0xC2, 0xA0, 0x50};
  Bytes stream = EncodeHelperAnswer(HelperExit::Done, {});
  Bytes done = EncodeHelperDone(registers, {});
  stream.insert(stream.end(), done.begin(), done.end());
  const std::string why = "no medium";
  Bytes refused = EncodeHelperAnswer(HelperExit::NotThisProtocol,
                                     {reinterpret_cast<const uint8_t*>(why.data()), why.size()});
  stream.insert(stream.end(), refused.begin(), refused.end() - 2);  // the last one not yet whole
  std::size_t used = 0;
  auto decoded = DecodeHelperAnswers(stream, used);
  ASSERT_TRUE(std::holds_alternative<std::vector<HelperAnswer>>(decoded));
  const auto& answers = std::get<std::vector<HelperAnswer>>(decoded);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_TRUE(answers[0].payload.empty());
  EXPECT_EQ(answers[1].payload, (Bytes{0, 0, 0, 0x4F, 0xC2, 0xA0, 0x50}));
  EXPECT_EQ(used, 4u + 11u) << "the unfinished answer waits for its rest";

  Bytes flood(64, 'y');
  EXPECT_TRUE(std::holds_alternative<std::string>(DecodeHelperAnswers(flood, used)));
}

TEST(HelperProtocol, EachFaultOfACommandHasItsOwnStatus) {
  const FaultKind tried[] = {FaultKind::NoSuchDevice,    FaultKind::PermissionRefused,
                             FaultKind::NotThisProtocol, FaultKind::Timeout,
                             FaultKind::DeviceAborted,   FaultKind::NoRegisters,
                             FaultKind::IoError};
  std::set<int> codes;
  for (FaultKind kind : tried) {
    int code = static_cast<int>(HelperExitFor(kind));
    EXPECT_GE(code, 10) << static_cast<int>(kind);
    EXPECT_EQ(FaultKindOf(code), kind) << "status " << code;
    codes.insert(code);
  }
  EXPECT_EQ(codes.size(), std::size(tried));
  // What only the monitor's side knows, or a command refused in translation, is a refusal.
  EXPECT_EQ(HelperExitFor(FaultKind::BadRequest), HelperExit::CommandRefused);
  for (int code : {0, 2, 3, 4, 5, 17, 126, 127}) EXPECT_EQ(FaultKindOf(code), std::nullopt) << code;
}

}  // namespace
}  // namespace dv::linuxdev

// What the privileged helper lets through: every command the engine builds, and nothing that
// differs from them in any register or in its data phase; and the frames and status codes as
// they travel to and from it.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "engine/ata_commands.h"
#include "engine/nvme_commands.h"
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

// The test gathers every (command, features) pair and every (opcode, CDW10) pair the engine really
// sent. It checks each sent request against the helper's rules. Then it compares the gathered sets
// with a fixed list, so the allowance checks above are known to have covered every kind.
TEST(HelperRequests, EveryCommandTheEngineBuildsIsAllowed) {
  // The sets drop duplicates, so a kind sent by many positions, checks and platforms counts once.
  std::set<std::pair<uint8_t, uint8_t>> kinds;       // command, features
  std::set<std::pair<uint8_t, uint32_t>> nvmeKinds;  // opcode, CDW10
  // Captures both sets by reference, so the two platform runs and the NVMe run all add to the same
  // sets.
  auto allowed = [&](const sim::SimPlatform& platform, const std::string& bay) {
    for (const sim::LoggedRequest& logged : platform.RequestLog()) {
      // A logged request may carry an NVMe command, an ATA command or neither. The NVMe check does
      // not skip the rest of the body; the ATA check below then skips itself when no ATA command
      // is present.
      if (logged.nvmeCommand) {
        EXPECT_EQ(CheckHelperRequest(*logged.nvmeCommand), std::nullopt)
            << bay << ": " << logged.TraceLine();
        // CDW10 is kept with the opcode because one opcode is sent with different CDW10 values:
        // the expected set holds opcode 0x06 twice.
        nvmeKinds.emplace(logged.nvmeCommand->opcode, logged.nvmeCommand->cdw10);
      }
      if (!logged.command) continue;  // the version and drive-map requests never reach a drive
      EXPECT_EQ(CheckHelperRequest(*logged.command), std::nullopt)
          << bay << ": " << logged.TraceLine();
      // Features is kept because command 0xB0 is sent with four different features values.
      kinds.emplace(logged.command->registers.command, logged.command->registers.features);
    }
  };
  // Each platform gets a fresh rig, so each request log holds only that platform's probe and
  // checks.
  for (int platform : {1, 2}) {
    test::SimRig rig(Bay(platform));
    rig.table.ProbeDrives();
    // Every position in Bay is checked, so each drive's kind of check adds its requests to the
    // log.
    for (int index = 0; index < 4; ++index) rig.table.CheckDriveStatus(index);
    // A periodic check asks the power mode first.
    for (int index = 0; index < 4; ++index) rig.table.CheckDriveStatusIfAwake(index);
    allowed(rig.platform, "platform " + std::to_string(platform));
  }
  // A one-drive NVMe bay, put through the same probe and periodic check, supplies the NVMe
  // requests.
  test::SimRig nvme(R"({"drives": [{"index": 0, "type": "nvme", "nvme": {"model": "NV"}}],
                        "volumes": [{"root": "/", "drive": 0}]})");
  nvme.table.ProbeDrives();
  nvme.table.CheckDriveStatusIfAwake(0);
  allowed(nvme.platform, "NVMe");
  // The comparison is equality, not inclusion. A kind the runs stop sending fails here, and so
  // does a new kind, which the checks above would already have had to allow.
  std::set<std::pair<uint8_t, uint8_t>> expected = {{0xEC, 0x00}, {0xA1, 0x00}, {0xB0, 0xD0},
                                                    {0xB0, 0xD1}, {0xB0, 0xD8}, {0xB0, 0xDA},
                                                    {0xE5, 0x00}};
  EXPECT_EQ(kinds, expected) << "the bays no longer send every kind of command";
  // Here the health log's CDW10 0x7F0002 is written whole, as the log's own cases below change it.
  std::set<std::pair<uint8_t, uint32_t>> expectedNvme = {{0x06, 1}, {0x06, 0}, {0x02, 0x7F0002}};
  EXPECT_EQ(nvmeKinds, expectedNvme) << "the bay no longer sends every kind of NVMe command";
}

// Each case must be refused, and its refusal text must contain the given fragment. Most cases
// change one field of a command the engine builds, so one field alone is enough to refuse.
TEST(HelperRequests, AnyOtherNvmeCommandIsRefused) {
  using platform::NvmeAdminCommand;
  // Sets only the opcode, namespace id, CDW10 and data length that a case needs.
  auto command = [](uint8_t opcode, uint32_t nsid, uint32_t cdw10, uint32_t length) {
    NvmeAdminCommand c;
    c.opcode = opcode;
    c.nsid = nsid;
    c.cdw10 = cdw10;
    c.dataLength = length;
    return c;
  };
  // Takes the command by value, so the shared base command stays unchanged for the next case.
  auto changed = [](NvmeAdminCommand c, auto change) {
    change(c);
    return c;
  };
  // The health log at position 0 is the base for the log cases; the last loop shows this builder
  // is allowed.
  const NvmeAdminCommand log = HealthLogCommand(0);
  struct Case {
    const char* name;
    NvmeAdminCommand command;
    const char* reason;
  };
  // Refusal fragments print CDW10 in hex without leading zeros. For example, 0x7F0002 with bit
  // 0x8000 added is reported as "CDW10 0x7F8002".
  const Case cases[] = {
      {"Format NVM", command(0x80, 1, 0, 0), "0x80 is not"},
      {"Sanitize", command(0x84, 0, 1, 0), "0x84 is not"},
      {"Firmware Commit", command(0x10, 0, 0, 0), "0x10 is not"},
      {"Firmware Image Download", command(0x11, 0, 0, 4096), "0x11 is not"},
      {"Set Features", command(0x09, 0, 0x0C, 0), "0x09 is not"},
      {"Namespace Management", command(0x0D, 0, 1, 0), "0x0D is not"},
      {"Security Send", command(0x81, 0, 0, 512), "0x81 is not"},
      {"Device Self-test", command(0x14, NVME_NSID_ALL, 1, 0), "0x14 is not"},
      {"a vendor's command", command(0xC0, 0, 0, 512), "0xC0 is not"},
      {"the firmware slot log", changed(log, [](auto& c) { c.cdw10 = 0x7F0003; }),
       "CDW10 0x7F0003"},
      {"a vendor's log", changed(log, [](auto& c) { c.cdw10 = 0x7F00C0; }), "CDW10 0x7F00C0"},
      {"a part of the health log", changed(log, [](auto& c) { c.cdw10 = 0x030002; }),
       "CDW10 0x30002"},
      {"the health log from an offset", changed(log, [](auto& c) { c.cdw12 = 64; }),
       "dwords 11 to 15"},
      {"the health log, asking for more bytes than it reads",
       changed(log, [](auto& c) { c.dataLength = 4096; }), "of 4096 bytes instead of 512"},
      {"the health log of one namespace", changed(log, [](auto& c) { c.nsid = 1; }),
       "of namespace 1"},
      {"the health log, retaining an event", changed(log, [](auto& c) { c.cdw10 |= 0x8000; }),
       "CDW10 0x7F8002"},
      {"Identify of a namespace list (CNS 2)", command(0x06, 0, 2, 4096), "CDW10 0x2"},
      {"Identify of another namespace", command(0x06, 2, 0, 4096), "of namespace 2"},
      {"Identify Controller of a namespace", command(0x06, 1, 1, 4096), "of namespace 1"},
      {"Identify with a controller id", command(0x06, 0, 0x00010001, 4096), "CDW10 0x10001"},
      {"Identify, short", command(0x06, 0, 1, 512), "of 512 bytes instead of 4096"},
      {"Identify with CDW11", changed(IdentifyControllerCommand(0), [](auto& c) { c.cdw11 = 1; }),
       "dwords 11 to 15"},
  };
  // The check must come before the find, because the find reads through the optional.
  for (const Case& c : cases) {
    std::optional<std::string> refusal = CheckHelperRequest(c.command);
    // ASSERT stops the test at the first allowed case, since the next line dereferences the
    // refusal.
    ASSERT_TRUE(refusal) << c.name << " was allowed";
    // The reason is matched as a substring, so the refusal may carry more text around it.
    EXPECT_NE(refusal->find(c.reason), std::string::npos) << c.name << ": " << *refusal;
  }
  // The allowed builders are tried at positions 2, 3 and 1, which shows the position is not part
  // of the check.
  for (const NvmeAdminCommand& built :
       {IdentifyControllerCommand(2), IdentifyNamespaceCommand(3), HealthLogCommand(1)})
    EXPECT_EQ(CheckHelperRequest(built), std::nullopt) << "whatever the position";
}

// Register order is features, count, sector number, cylinder low, cylinder high, drive/head,
// command. Count and sector number are 0, and drive/head is 0xA0.
AtaCommand Command(uint8_t command, uint8_t features, uint8_t cylLow, uint8_t cylHigh,
                   AtaData data = AtaData::None, bool returnsRegisters = false) {
  AtaCommand c;
  c.registers = {features, 0, 0, cylLow, cylHigh, 0xA0, command};
  c.data = data;
  c.returnsRegisters = returnsRegisters;
  return c;
}

TEST(HelperRequests, AnyOtherCommandIsRefused) {
  // The accepted identify and enable commands are the bases that the one-field changes start from.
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
  // Features is part of the allowed key. This is why identify with features 1 is refused as an
  // unknown command rather than for a register.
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
      {"STANDBY IMMEDIATE", Command(0xE0, 0, 0, 0), "command 0xE0 is not"},
      {"SLEEP", Command(0xE6, 0, 0, 0), "command 0xE6 is not"},
      {"SET FEATURES", Command(0xEF, 0x02, 0, 0), "command 0xEF is not"},
      {"CHECK POWER MODE without asking for the registers",
       changed(CheckPowerModeCommand(0), [](AtaCommand& c) { c.returnsRegisters = false; }),
       "without asking for the output registers"},
      {"CHECK POWER MODE with a data phase",
       changed(CheckPowerModeCommand(0), [](AtaCommand& c) { c.data = AtaData::In; }),
       "with a data phase"},
      {"CHECK POWER MODE with a sector count",
       changed(CheckPowerModeCommand(0), [](AtaCommand& c) { c.registers.count = 0xFF; }),
       "sector count 0xFF"},
  };
  // The same refusal loop as the NVMe test: assert a refusal, then look for the reason.
  for (const Case& c : cases) {
    std::optional<std::string> refusal = CheckHelperRequest(c.command);
    ASSERT_TRUE(refusal) << c.name << " was allowed";
    EXPECT_NE(refusal->find(c.reason), std::string::npos) << c.name << ": " << *refusal;
  }
  // The drive/head of the second position is the other value the engine sends.
  EXPECT_EQ(CheckHelperRequest(SmartCommand(1, SMART_ENABLE_OPERATIONS)), std::nullopt);
  // CHECK POWER MODE at the second position is allowed as well, so both drive/head values the
  // engine sends pass.
  EXPECT_EQ(CheckHelperRequest(CheckPowerModeCommand(1)), std::nullopt);
}

// A frame with one byte changed.
Bytes With(Bytes frame, std::size_t offset, uint8_t value) {
  // The frame is a copy, so each refused case starts from the untouched encoded frame.
  frame[offset] = value;
  return frame;
}

// Each entry holds a label for failure messages, the raw bytes to decode, and a fragment the
// refusal text must contain.
struct RefusedFrame {
  const char* name;
  Bytes bytes;
  const char* reason;
};

// Each frame is no request, and the reason says why.
void ExpectRefusedFrames(const std::vector<RefusedFrame>& cases) {
  // A decoded request is a variant, and its string alternative is the refusal text.
  for (const RefusedFrame& c : cases) {
    auto refused = DecodeHelperRequest(c.bytes);
    ASSERT_TRUE(std::holds_alternative<std::string>(refused)) << c.name << " was accepted";
    EXPECT_NE(std::get<std::string>(refused).find(c.reason), std::string::npos)
        << c.name << ": " << std::get<std::string>(refused);
  }
}

// An ATA frame is 16 bytes. The first 8 are a header: "DVA2", kind 1, a flag byte and two reserved
// bytes. Then come the seven registers and one reserved byte. The test checks the exact bytes, the
// round trip, and one named refusal for each malformed case.
TEST(HelperProtocol, ACommandArrivesAsSentAndMalformedFramesAreNamed) {
  AtaCommand status = SmartCommand(1, SMART_RETURN_STATUS);
  Bytes frame = EncodeHelperRequest(status);
  // The exact bytes: flags 0x02, then features 0xDA, count 0, number 0, 0x4F, 0xC2, drive/head
  // 0xB0 for the second position, command 0xB0, reserved 0.
  ASSERT_EQ(frame.size(), 16u);
  EXPECT_EQ(frame,
            (Bytes{'D', 'V', 'A', '2', 1, 0x02, 0, 0, 0xDA, 0, 0, 0x4F, 0xC2, 0xB0, 0xB0, 0}));
  auto decoded = DecodeHelperRequest(frame);
  ASSERT_TRUE(std::holds_alternative<AtaCommand>(decoded)) << std::get<std::string>(decoded);
  status.position = 0;  // not sent: the helper serves one device
  EXPECT_EQ(std::get<AtaCommand>(decoded), status);
  // A round trip at position 0 needs no reset, because the position the decoder leaves matches.
  EXPECT_EQ(
      std::get<AtaCommand>(DecodeHelperRequest(EncodeHelperRequest(IdentifyCommand(0, false)))),
      IdentifyCommand(0, false));

  // Each call copies the encoded frame and changes one byte in the copy.
  auto with = [&](std::size_t offset, uint8_t value) { return With(frame, offset, value); };
  // Decoding checks the 8-byte header first. The kind byte then sets the required length: 16 for
  // kind 1, 44 for kind 2. This is why an ATA payload under kind 2 is named as "44 bytes, not 16".
  ExpectRefusedFrames({
      {"nothing", {}, "at least 8 bytes, not 0"},
      {"a header only", Bytes(frame.begin(), frame.begin() + 8), "16 bytes, not 8"},
      {"one byte short", Bytes(frame.begin(), frame.end() - 1), "16 bytes, not 15"},
      {"one byte long",
       [&] {
         // Appending one zero byte makes the frame 17 bytes long.
         Bytes b = frame;
         b.push_back(0);
         return b;
       }(),
       "16 bytes, not 17"},
      {"another protocol", with(3, '1'), "DVA2"},
      {"another kind", with(4, 3), "unknown request kind 3"},
      {"an ATA payload under the NVMe kind", with(4, 2), "44 bytes, not 16"},
      {"an unknown flag", with(5, 0x06), "reserved"},
      {"a reserved header byte", with(7, 1), "reserved"},
      {"the payload's reserved byte", with(15, 1), "reserved"},
  });
}

// An NVMe frame is 44 bytes. It holds the same 8-byte header with kind 2, the opcode byte and
// three reserved bytes, the namespace id, six dwords from CDW10 to CDW15, and the data length.
// Every value is little-endian.
TEST(HelperProtocol, AnNvmeCommandArrivesAsSentAndMalformedFramesAreNamed) {
  platform::NvmeAdminCommand log = HealthLogCommand(2);
  log.cdw15 = 0x01020304;  // every dword travels, whatever the helper then allows
  Bytes frame = EncodeHelperRequest(log);
  ASSERT_EQ(frame.size(), 44u);
  // The all-ones namespace id fills bytes 12 to 15.
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 16),
            (Bytes{'D', 'V', 'A', '2', 2, 0, 0, 0, 0x02, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  // CDW10 0x007F0002 becomes bytes 02 00 7F 00 in little-endian order.
  EXPECT_EQ(Bytes(frame.begin() + 16, frame.begin() + 20), (Bytes{0x02, 0x00, 0x7F, 0x00}));
  // The data length 512 is 0x200, stored as bytes 00 02 00 00.
  EXPECT_EQ(Bytes(frame.begin() + 40, frame.end()), (Bytes{0x00, 0x02, 0, 0})) << "512 bytes";
  auto decoded = DecodeHelperRequest(frame);
  ASSERT_TRUE(std::holds_alternative<platform::NvmeAdminCommand>(decoded));
  log.position = 0;  // not sent
  EXPECT_EQ(std::get<platform::NvmeAdminCommand>(decoded), log);

  auto with = [&](std::size_t offset, uint8_t value) { return With(frame, offset, value); };
  // For NVMe, any set flag bit is refused. Setting byte 42 to 1 turns the length into 0x00010200,
  // which is 66048 bytes.
  ExpectRefusedFrames({
      {"one byte short", Bytes(frame.begin(), frame.end() - 1), "44 bytes, not 43"},
      {"a flag", with(5, 0x01), "reserved"},
      {"a reserved header byte", with(6, 1), "reserved"},
      {"a reserved byte after the opcode", with(9, 1), "reserved"},
      {"more data than any identify", with(42, 0x01), "asking for 66048 bytes"},
  });
  // The answer: the result dword, then the data, whole even at the longest.
  std::vector<uint8_t> identify(4096, 0x5A);
  // The answer payload is the 4-byte result dword followed by the data.
  Bytes answer = EncodeHelperNvmeDone(0x11223344, identify);
  std::size_t used = 0;
  // "used" is set to the number of bytes the whole answers took.
  auto answers = DecodeHelperAnswers(answer, used);
  ASSERT_TRUE(std::holds_alternative<std::vector<HelperAnswer>>(answers));
  ASSERT_EQ(std::get<std::vector<HelperAnswer>>(answers).size(), 1u);
  const Bytes& payload = std::get<std::vector<HelperAnswer>>(answers)[0].payload;
  // 4100 is the 4-byte result plus the 4096 data bytes, with nothing cut short.
  EXPECT_EQ(payload.size(), 4100u);
  EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 4), (Bytes{0x44, 0x33, 0x22, 0x11}));
}

// Three answers are sent back to back, and the last one is cut short. Only whole answers are
// returned, and "used" tells the caller where the unfinished one begins.
TEST(HelperProtocol, AnswersArriveWholeAndInOrder) {
  // The command slot carries the status 0x50 on the way back.
  platform::AtaRegisters registers{0, 0, 0, 0x4F, 0xC2, 0xA0, 0x50};
  Bytes stream = EncodeHelperAnswer(HelperExit::Done, {});
  Bytes done = EncodeHelperDone(registers, {});
  stream.insert(stream.end(), done.begin(), done.end());
  const std::string why = "no medium";
  Bytes refused = EncodeHelperAnswer(HelperExit::NotThisProtocol,
                                     {reinterpret_cast<const uint8_t*>(why.data()), why.size()});
  // Dropping the last two bytes leaves the third answer incomplete.
  stream.insert(stream.end(), refused.begin(), refused.end() - 2);  // the last one not yet whole
  std::size_t used = 0;
  auto decoded = DecodeHelperAnswers(stream, used);
  ASSERT_TRUE(std::holds_alternative<std::vector<HelperAnswer>>(decoded));
  const auto& answers = std::get<std::vector<HelperAnswer>>(decoded);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_TRUE(answers[0].payload.empty());
  EXPECT_EQ(answers[1].payload, (Bytes{0, 0, 0, 0x4F, 0xC2, 0xA0, 0x50}));
  // The empty answer takes 4 bytes and the seven-register answer takes 4 + 7 = 11, so each answer
  // costs a 4-byte frame. Bytes from offset 15 on are kept for the next read.
  EXPECT_EQ(used, 4u + 11u) << "the unfinished answer waits for its rest";

  // Bytes that cannot start any answer are an error, not an answer still waiting for its rest.
  Bytes flood(64, 'y');
  EXPECT_TRUE(std::holds_alternative<std::string>(DecodeHelperAnswers(flood, used)));
}

// Each fault kind maps to its own exit status of 10 or more, and FaultKindOf maps that status back
// to the same kind.
TEST(HelperProtocol, EachFaultOfACommandHasItsOwnStatus) {
  const FaultKind tried[] = {FaultKind::NoSuchDevice,    FaultKind::PermissionRefused,
                             FaultKind::NotThisProtocol, FaultKind::Timeout,
                             FaultKind::DeviceAborted,   FaultKind::NoRegisters,
                             FaultKind::IoError};
  std::set<int> codes;
  for (FaultKind kind : tried) {
    int code = static_cast<int>(HelperExitFor(kind));
    // The cast kind is printed so a failure names the fault kind.
    EXPECT_GE(code, 10) << static_cast<int>(kind);
    EXPECT_EQ(FaultKindOf(code), kind) << "status " << code;
    codes.insert(code);
  }
  // Seven distinct codes for seven kinds shows that no two faults share a status.
  EXPECT_EQ(codes.size(), std::size(tried));
  // What only the monitor's side knows, or a command refused in translation, is a refusal.
  EXPECT_EQ(HelperExitFor(FaultKind::BadRequest), HelperExit::CommandRefused);
  // Codes outside the mapping yield no fault kind, 17 among them, so not every code of 10 or more
  // is a fault.
  for (int code : {0, 2, 3, 4, 5, 17, 126, 127}) EXPECT_EQ(FaultKindOf(code), std::nullopt) << code;
}

}  // namespace
}  // namespace dv::linuxdev

// What the privileged helper lets through: every request the engine builds, and nothing that
// differs from them in any byte; and the request and exit codes as they travel to and from it.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "platform/linux/ata_helper_protocol.h"
#include "platform/linux/helper_request_check.h"
#include "support/sim_fixture.h"

namespace dv::linuxdev {
namespace {

using Bytes = std::vector<uint8_t>;

// A bay whose start-up and status checks send every kind of drive request: an ATA drive with a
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

Bytes Request(uint8_t command, uint8_t features, uint8_t cylLow, uint8_t cylHigh,
              uint32_t bufferSize) {
  SENDCMDINPARAMS request{};
  request.cBufferSize = bufferSize;
  request.irDriveRegs = {features, 0, 0, cylLow, cylHigh, 0xA0, command, 0};
  request.bDriveNumber = 0;
  Bytes bytes(SENDCMDIN_HEADER_SIZE);
  std::memcpy(bytes.data(), &request, bytes.size());
  return bytes;
}

TEST(HelperRequests, EveryRequestTheEngineBuildsIsAllowed) {
  std::set<std::pair<uint8_t, uint8_t>> kinds;  // command, features
  for (int platform : {1, 2}) {
    test::SimRig rig(Bay(platform));
    rig.table.ProbeDrives();
    for (int index = 0; index < 4; ++index) rig.table.CheckDriveStatus(index);
    for (const sim::LoggedRequest& logged : rig.platform.RequestLog()) {
      if (logged.controlCode != SMART_RCV_DRIVE_DATA &&
          logged.controlCode != SMART_SEND_DRIVE_COMMAND)
        continue;  // the version and drive-map requests never reach a drive
      EXPECT_EQ(CheckHelperRequest(logged.controlCode, logged.input), std::nullopt)
          << "platform " << platform << ": " << logged.TraceLine();
      kinds.emplace(logged.input[10], logged.input[4]);
    }
  }
  std::set<std::pair<uint8_t, uint8_t>> expected = {{0xEC, 0x00}, {0xA1, 0x00}, {0xB0, 0xD0},
                                                    {0xB0, 0xD1}, {0xB0, 0xD8}, {0xB0, 0xDA}};
  EXPECT_EQ(kinds, expected) << "the bays no longer send every kind of request";
}

TEST(HelperRequests, AnyOtherRequestIsRefused) {
  const Bytes identify = Request(0xEC, 0, 0, 0, 512);
  const Bytes enable = Request(0xB0, 0xD8, 0x4F, 0xC2, 0);
  auto changed = [](Bytes bytes, std::size_t offset, uint8_t value) {
    bytes[offset] = value;
    return bytes;
  };
  struct Case {
    const char* name;
    uint32_t code;
    Bytes header;
    const char* reason;
  };
  const Case cases[] = {
      {"WRITE DMA", SMART_RCV_DRIVE_DATA, Request(0xCA, 0, 0, 0, 512), "command 0xCA is not"},
      {"WRITE SECTORS", SMART_SEND_DRIVE_COMMAND, Request(0x30, 0, 0, 0, 0), "command 0x30 is not"},
      {"SECURITY ERASE UNIT", SMART_SEND_DRIVE_COMMAND, Request(0xF4, 0, 0, 0, 0),
       "command 0xF4 is not"},
      {"DOWNLOAD MICROCODE", SMART_SEND_DRIVE_COMMAND, Request(0x92, 0, 0, 0, 0),
       "command 0x92 is not"},
      {"SMART WRITE LOG", SMART_SEND_DRIVE_COMMAND, Request(0xB0, 0xD6, 0x4F, 0xC2, 0),
       "command 0xB0 features 0xD6 is not"},
      {"SMART DISABLE OPERATIONS", SMART_SEND_DRIVE_COMMAND, Request(0xB0, 0xD9, 0x4F, 0xC2, 0),
       "features 0xD9 is not"},
      {"SMART EXECUTE OFF-LINE", SMART_SEND_DRIVE_COMMAND, Request(0xB0, 0xD4, 0x4F, 0xC2, 0),
       "features 0xD4 is not"},
      {"SMART attribute autosave", SMART_SEND_DRIVE_COMMAND, Request(0xB0, 0xD2, 0x4F, 0xC2, 0),
       "features 0xD2 is not"},
      {"identify under the send code", SMART_SEND_DRIVE_COMMAND, identify,
       "under control code 0x7C084"},
      {"identify under the version code", SMART_GET_VERSION, identify, "under control code"},
      {"enable under the receive code", SMART_RCV_DRIVE_DATA, enable, "under control code"},
      {"S.M.A.R.T. without its signature", SMART_RCV_DRIVE_DATA, Request(0xB0, 0xD0, 0, 0, 512),
       "cylinder registers 0x00/0x00"},
      {"S.M.A.R.T. with the failure signature", SMART_SEND_DRIVE_COMMAND,
       Request(0xB0, 0xDA, 0xF4, 0x2C, 0), "cylinder registers 0xF4/0x2C"},
      {"identify with a signature", SMART_RCV_DRIVE_DATA, Request(0xEC, 0, 0x4F, 0xC2, 512),
       "cylinder registers"},
      {"identify with features", SMART_RCV_DRIVE_DATA, Request(0xEC, 0x01, 0, 0, 512),
       "command 0xEC is not"},
      {"identify without a buffer", SMART_RCV_DRIVE_DATA, Request(0xEC, 0, 0, 0, 0),
       "a buffer of 0 bytes"},
      {"enable with a buffer", SMART_SEND_DRIVE_COMMAND, Request(0xB0, 0xD8, 0x4F, 0xC2, 512),
       "a buffer of 512 bytes"},
      {"a sector count", SMART_SEND_DRIVE_COMMAND, changed(enable, 5, 1), "sector count 0x01"},
      {"a sector number", SMART_SEND_DRIVE_COMMAND, changed(enable, 6, 0xF1), "number 0xF1"},
      {"drive/head with LBA set", SMART_SEND_DRIVE_COMMAND, changed(enable, 9, 0xE0),
       "drive/head 0xE0"},
      {"drive number 4", SMART_SEND_DRIVE_COMMAND, changed(enable, 12, 4), "drive number 4"},
      {"the register block's reserved byte", SMART_SEND_DRIVE_COMMAND, changed(enable, 11, 1),
       "reserved"},
      {"a reserved byte", SMART_SEND_DRIVE_COMMAND, changed(enable, 13, 1), "reserved"},
      {"a reserved word", SMART_SEND_DRIVE_COMMAND, changed(enable, 31, 0x80), "reserved"},
      {"a short header", SMART_SEND_DRIVE_COMMAND, Bytes(enable.begin(), enable.end() - 1),
       "not 32 bytes"},
  };
  for (const Case& c : cases) {
    std::optional<std::string> refusal = CheckHelperRequest(c.code, c.header);
    ASSERT_TRUE(refusal) << c.name << " was allowed";
    EXPECT_NE(refusal->find(c.reason), std::string::npos) << c.name << ": " << *refusal;
  }
  // The drive/head of the second position is the other value the engine sends.
  EXPECT_EQ(CheckHelperRequest(SMART_SEND_DRIVE_COMMAND, changed(enable, 9, 0xB0)), std::nullopt);
}

TEST(HelperProtocol, ARequestArrivesAsSentAndMalformedOnesAreNamed) {
  Bytes header = Request(0xB0, 0xDA, 0x4F, 0xC2, 0);
  header[12] = 3;
  auto encoded = EncodeHelperRequest(SMART_SEND_DRIVE_COMMAND, header);
  ASSERT_EQ(encoded.size(), 40u);
  EXPECT_EQ(Bytes(encoded.begin(), encoded.begin() + 8),
            (Bytes{'D', 'V', 'A', '1', 0x84, 0xC0, 0x07, 0x00}));
  auto decoded = DecodeHelperRequest(encoded);
  ASSERT_TRUE(std::holds_alternative<HelperRequest>(decoded)) << std::get<std::string>(decoded);
  EXPECT_EQ(std::get<HelperRequest>(decoded).controlCode, SMART_SEND_DRIVE_COMMAND);
  EXPECT_EQ(Bytes(std::get<HelperRequest>(decoded).header.begin(),
                  std::get<HelperRequest>(decoded).header.end()),
            header);

  Bytes bytes(encoded.begin(), encoded.end());
  struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"nothing", {}, "40 bytes, not 0"},
      {"truncated", Bytes(bytes.begin(), bytes.begin() + 20), "40 bytes, not 20"},
      {"one byte short", Bytes(bytes.begin(), bytes.end() - 1), "not 39"},
      {"one byte long",
       [&] {
         Bytes b = bytes;
         b.push_back(0);
         return b;
       }(),
       "not 41"},
      {"another protocol",
       [&] {
         Bytes b = bytes;
         b[3] = '2';
         return b;
       }(),
       "DVA1"},
  };
  for (const Case& c : cases) {
    auto refused = DecodeHelperRequest(c.bytes);
    ASSERT_TRUE(std::holds_alternative<std::string>(refused)) << c.name << " was accepted";
    EXPECT_NE(std::get<std::string>(refused).find(c.reason), std::string::npos)
        << c.name << ": " << std::get<std::string>(refused);
  }
}

TEST(HelperProtocol, EachFaultOfARequestHasItsOwnExitCode) {
  const FaultKind tried[] = {
      FaultKind::NoSuchDevice,  FaultKind::PermissionRefused, FaultKind::NotAta, FaultKind::Timeout,
      FaultKind::DeviceAborted, FaultKind::NoRegisters,       FaultKind::IoError};
  std::set<int> codes;
  for (FaultKind kind : tried) {
    int code = static_cast<int>(HelperExitFor(kind));
    EXPECT_GE(code, 10) << static_cast<int>(kind);
    EXPECT_EQ(FaultKindOf(code), kind) << "exit code " << code;
    codes.insert(code);
  }
  EXPECT_EQ(codes.size(), std::size(tried));
  // What only the monitor's side knows, or a request refused in translation, is a refusal.
  EXPECT_EQ(HelperExitFor(FaultKind::BadRequest), HelperExit::CommandRefused);
  for (int code : {0, 2, 3, 4, 5, 17, 126, 127}) EXPECT_EQ(FaultKindOf(code), std::nullopt) << code;
}

}  // namespace
}  // namespace dv::linuxdev

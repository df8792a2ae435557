// The device channel as the drive sees it: the request bytes logged by the simulated bay.
#include <gtest/gtest.h>

#include <cstring>

#include "support/sim_fixture.h"

namespace dv {
namespace {

using test::SimRig;

// Offsets in the 32-byte request header.
constexpr int kBufferSize = 0, kFeatures = 4, kSectorCount = 5, kSectorNumber = 6, kCylLow = 7,
              kCylHigh = 8, kDriveHead = 9, kCommand = 10, kDriveNumber = 12;

// Builds a bay with drives at indices 0 to 3 on the given platform number, each with a
// one-cylinder identify and an empty smart block; the result reads {"platform": N, "drives":
// [{"index": 0, ...}, ...]}.
std::string FourDrives(int platform) {
  std::string drives;
  for (int i = 0; i < 4; ++i) {
    if (i) drives += ",";
    drives += R"({"index": )" + std::to_string(i) +
              R"(, "identify": {"model": "M", "cylinders": 1}, "smart": {}})";
  }
  return R"({"platform": )" + std::to_string(platform) + R"(, "drives": [)" + drives + "]}";
}

// Returns a default-constructed request when nothing has been logged, so a later check on its
// bytes sees empty input instead of calling back() on an empty log.
const sim::LoggedRequest& LastRequest(const SimRig& rig) {
  static const sim::LoggedRequest none;
  return rig.platform.RequestLog().empty() ? none : rig.platform.RequestLog().back();
}

// On platforms 1 and 2 alike, even positions get 0xA0 in the drive/head byte and odd ones 0xB0,
// and the drive number byte is the index: index 3 sends 0xB0 and 3.
TEST(DeviceChannel, AddressesEachPositionByDriveHeadAndNumberOnBothPlatforms) {
  for (int platform : {1, 2}) {
    SimRig rig(FourDrives(platform));
    for (int index = 0; index < 4; ++index) {
      ASSERT_EQ(rig.table.SetSmartEnabled(index, 1), 1) << "platform " << platform;
      const auto& bytes = LastRequest(rig).input;
      ASSERT_EQ(bytes.size(), 32u);
      EXPECT_EQ(bytes[kDriveHead], index % 2 == 0 ? 0xA0 : 0xB0)
          << "platform " << platform << " index " << index;
      EXPECT_EQ(bytes[kDriveNumber], index) << "platform " << platform << " index " << index;
    }
  }
}

// Each case starts from a fresh rig, so the log holds exactly the one request sent; all five go to
// drive 1 on platform 2 and share the cylinder and command bytes, differing only in control code,
// features and lengths.
TEST(DeviceChannel, EachOperationSendsItsControlCodeFeaturesAndLengths) {
  struct Case {
    const char* name;
    int (*run)(CDriveTable&);
    uint32_t code;
    uint8_t features;
    uint32_t bufferSize;
    std::size_t outputLength;
  };
  // The two reads expect a 512-byte buffer and a 528-byte output, 16 bytes beyond the sector;
  // enable and disable expect 16 bytes of output and status 24.
  const Case cases[] = {
      {"enable", [](CDriveTable& t) { return t.SetSmartEnabled(1, 1); }, 0x7C084, 0xD8, 0, 16},
      {"disable", [](CDriveTable& t) { return t.SetSmartEnabled(1, 0); }, 0x7C084, 0xD9, 0, 16},
      {"status", [](CDriveTable& t) { return t.ReturnSmartStatus(1); }, 0x7C084, 0xDA, 0, 24},
      {"values", [](CDriveTable& t) { return t.ReadAttributeValues(1); }, 0x7C088, 0xD0, 512, 528},
      {"thresholds", [](CDriveTable& t) { return t.ReadAttributeThresholds(1); }, 0x7C088, 0xD1,
       512, 528},
  };
  for (const Case& c : cases) {
    SimRig rig(FourDrives(2));
    c.run(rig.table);
    ASSERT_EQ(rig.platform.RequestLog().size(), 1u) << c.name;
    const auto& logged = LastRequest(rig);
    EXPECT_EQ(logged.controlCode, c.code) << c.name;
    EXPECT_EQ(logged.input.size(), 32u) << c.name;
    EXPECT_EQ(logged.outputLength, c.outputLength) << c.name;
    // The buffer size is four bytes at offset 0, copied out with memcpy in the host's byte order
    // rather than read as a single byte.
    uint32_t bufferSize;
    std::memcpy(&bufferSize, &logged.input[kBufferSize], 4);
    EXPECT_EQ(bufferSize, c.bufferSize) << c.name;
    EXPECT_EQ(logged.input[kFeatures], c.features) << c.name;
    EXPECT_EQ(logged.input[kCylLow], 0x4F) << c.name;
    EXPECT_EQ(logged.input[kCylHigh], 0xC2) << c.name;
    EXPECT_EQ(logged.input[kCommand], 0xB0) << c.name;
    EXPECT_TRUE(logged.succeeded) << c.name;
  }
}

TEST(DeviceChannel, VersionRequestReadsTheDeviceMapThroughChannelZero) {
  // The device map is given as the string "0x15" and still reads back as 0x15; the version request
  // sends no input bytes at all.
  SimRig rig(R"({"platform": 1, "deviceMap": "0x15", "drives": []})");
  EXPECT_EQ(rig.table.GetSmartVersion(), 1);
  EXPECT_EQ(rig.table.version.bIDEDeviceMap, 0x15);
  ASSERT_EQ(rig.platform.RequestLog().size(), 1u);
  EXPECT_EQ(LastRequest(rig).controlCode, 0x74080u);
  EXPECT_TRUE(LastRequest(rig).input.empty());
  EXPECT_EQ(LastRequest(rig).outputLength, 24u);

  // versionFails makes the request fail, so the whole version record stays zero although the bay
  // names a device map.
  SimRig failing(R"({"platform": 1, "deviceMap": 15, "versionFails": true})");
  EXPECT_EQ(failing.table.GetSmartVersion(), 0);
  EXPECT_EQ(failing.table.version.bIDEDeviceMap, 0);
  EXPECT_EQ(failing.table.version.bVersion, 0) << "a failed request leaves the zeros";
}

// Marks position 2 as ATA so IdentifyDrive sends its request; the enable that follows must not
// carry over the identify's sector registers or its buffer size.
TEST(DeviceChannel, EnableAfterAnIdentifyRequestSendsZeroSectorRegisters) {
  SimRig rig(FourDrives(2));
  rig.table.drives[2].isAta = 1;
  ASSERT_EQ(rig.table.IdentifyDrive(rig.table.OpenDriveChannel(2).get(), 2), 1);
  EXPECT_EQ(LastRequest(rig).input[kCylLow], 0);
  EXPECT_EQ(LastRequest(rig).input[kCommand], 0xEC);

  ASSERT_EQ(rig.table.SetSmartEnabled(2, 1), 1);
  const auto& bytes = LastRequest(rig).input;
  EXPECT_EQ(bytes[kSectorCount], 0);
  EXPECT_EQ(bytes[kSectorNumber], 0);
  EXPECT_EQ(bytes[kBufferSize], 0) << "enable writes cBufferSize 0 over the identify's 512";
  EXPECT_EQ(bytes[kBufferSize + 1], 0);
  EXPECT_EQ(bytes[kCylLow], 0x4F);
  EXPECT_EQ(bytes[kCylHigh], 0xC2);
}

// Only "good" (0) and "exceeded" (1) decode; any other register pair, all zeros or a failed
// request gives -1.
TEST(DeviceChannel, ReturnStatusDecodesOnlyTheTwoKnownRegisterPairs) {
  struct Case {
    const char* answer;
    int expected;
  };
  const Case cases[] = {{R"("good")", 0},   {R"("exceeded")", 1}, {"[79, 44]", -1},
                        {"[244, 194]", -1}, {R"("fails")", -1},   {"[0, 0]", -1}};
  for (const Case& c : cases) {
    SimRig rig(std::string(R"({"drives": [{"index": 0, "smart": {"status": )") + c.answer + "}}]}");
    EXPECT_EQ(rig.table.ReturnSmartStatus(0), c.expected) << "answer " << c.answer;
  }
}

// The first read of each sector succeeds and the second fails; byte 2 of the values copy holds
// attribute id 5, byte 5 its value 100, and byte 3 of the thresholds copy the threshold 36.
TEST(DeviceChannel, FailedReadKeepsThePreviousSectorCopy) {
  SimRig rig(R"({"drives": [{"index": 0, "smart": {
      "attributes": [{"id": 5, "flags": 1, "value": 100, "threshold": 36}],
      "readValuesFails": [false, true], "readThresholdsFails": [false, true]}}]})");
  ASSERT_EQ(rig.table.ReadAttributeValues(0), 1);
  ASSERT_EQ(rig.table.ReadAttributeThresholds(0), 1);
  auto values = rig.table.attributeSector;
  auto thresholds = rig.table.thresholdSector;
  EXPECT_EQ(values[2], 5);
  EXPECT_EQ(values[5], 100);
  EXPECT_EQ(thresholds[3], 36);

  // A failed read returns -1 and leaves both sector copies exactly as the successful read left
  // them.
  EXPECT_EQ(rig.table.ReadAttributeValues(0), -1);
  EXPECT_EQ(rig.table.ReadAttributeThresholds(0), -1);
  EXPECT_EQ(rig.table.attributeSector, values);
  EXPECT_EQ(rig.table.thresholdSector, thresholds);
}

TEST(DeviceChannel, ChannelThatCannotBeOpenedMakesEveryRequestFail) {
  // The first bay refuses to open the drive itself on platform 2; the second has no smartvsd on
  // platform 1.
  const char* bays[] = {
      R"({"platform": 2, "drives": [{"index": 0, "open": false, "smart": {}}]})",
      R"({"platform": 1, "smartvsd": false, "drives": [{"index": 0, "smart": {}}]})",
  };
  for (const char* bay : bays) {
    SimRig rig(bay);
    EXPECT_EQ(rig.table.OpenDriveChannel(0), nullptr) << bay;
    EXPECT_EQ(rig.table.SetSmartEnabled(0, 1), 0) << bay;
    EXPECT_EQ(rig.table.ReturnSmartStatus(0), -1) << bay;
    EXPECT_EQ(rig.table.ReadAttributeValues(0), -1) << bay;
    EXPECT_EQ(rig.table.ReadAttributeThresholds(0), -1) << bay;
    // GetSmartVersion also needs a channel, so it returns 0 too, and no request ever reaches the
    // log.
    EXPECT_EQ(rig.table.GetSmartVersion(), 0) << bay;
    EXPECT_TRUE(rig.platform.RequestLog().empty()) << bay;
  }
}

// Platform 1 opens the shared "smartvsd" channel for every request, platform 2 opens
// "drive:<index>", one open per request in both cases.
TEST(DeviceChannel, EachRequestOpensItsOwnChannelAndOnlyNtNamesTheDrive) {
  SimRig win9x(FourDrives(1));
  win9x.table.ReturnSmartStatus(3);
  win9x.table.ReadAttributeValues(3);
  EXPECT_EQ(win9x.platform.OpenLog(), (std::vector<std::string>{"smartvsd", "smartvsd"}));

  SimRig nt(FourDrives(2));
  nt.table.ReturnSmartStatus(3);
  nt.table.ReadAttributeValues(3);
  EXPECT_EQ(nt.platform.OpenLog(), (std::vector<std::string>{"drive:3", "drive:3"}));

  SimRig unknown(FourDrives(2));
  // Sets the table's platform id to 0 after construction, so OpenDriveChannel sees neither known
  // platform and returns nullptr.
  unknown.table.osVersion.dwPlatformId = 0;
  EXPECT_EQ(unknown.table.OpenDriveChannel(0), nullptr);
}

}  // namespace
}  // namespace dv

// Reading simulated bay files: what the simulator builds from them and what it refuses.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/sim/sim_bay.h"
#include "support/sim_fixture.h"

namespace dv::sim {
namespace {

using test::BayFromJson;

TEST(SimBayFile, RefusesMalformedFilesNamingTheFileAndThePathOfTheFault) {
  std::string hex1023(1023, 'a');
  std::string tooMany;
  for (int i = 0; i < 31; ++i) tooMany += std::string(i ? "," : "") + R"({"id": 1})";
  struct Case {
    const char* fault;
    std::string text;
    const char* path;
  };
  const Case cases[] = {
      {"bad JSON", R"({"platform": 2,)", "$"},
      {"unknown key", R"({"drives": [{"index": 0, "smart": {"stauts": ["good"]}}]})",
       "$.drives[0].smart.stauts"},
      {"wrong type", R"({"drives": [{"index": 0, "open": "yes"}]})", "$.drives[0].open"},
      {"index outside 0-3", R"({"drives": [{"index": 4}]})", "$.drives[0].index"},
      {"negative index", R"({"drives": [{"index": -1}]})", "$.drives[0].index"},
      {"two drives at one index", R"({"drives": [{"index": 1}, {"index": 1}]})",
       "$.drives[1].index"},
      {"more than 30 attributes",
       R"({"drives": [{"index": 0, "smart": {"attributes": [)" + tooMany + "]}}]}",
       "$.drives[0].smart.attributes"},
      {"short hex sector", R"({"drives": [{"index": 2, "identifyHex": ")" + hex1023 + R"("}]})",
       "$.drives[0].identifyHex"},
      {"hex sector with a non-hex digit",
       R"({"drives": [{"index": 2, "identifyHex": "g)" + hex1023 + R"("}]})",
       "$.drives[0].identifyHex"},
      {"platform 3", R"({"platform": 3})", "$.platform"},
      {"model too long",
       R"({"drives": [{"index": 0, "identify": {"model": "12345678901234567890123456789012345678901"}}]})",
       "$.drives[0].identify.model"},
      {"word number 256", R"({"drives": [{"index": 0, "identify": {"words": {"256": 1}}}]})",
       "$.drives[0].identify.words.256"},
      {"unknown status word", R"({"drives": [{"index": 0, "smart": {"status": ["good", "bad"]}}]})",
       "$.drives[0].smart.status[1]"},
      {"free above total", R"({"volumes": [{"root": "C:\\", "totalBytes": 10, "freeBytes": 11}]})",
       "$.volumes[0].freeBytes"},
      {"top level not an object", "[]", "$"},
      // Numbers beyond the range of a double are refused by the parser itself, still by path.
      {"a number beyond a double", R"({"platform": -1e309})", "$.platform"},
      {"a number beyond a double in a list",
       R"({"drives": [{"index": 0, "smart": {"attributes": [{"raw": 1}, {"raw": 1e400}]}}]})",
       "$.drives[0].smart.attributes[1].raw"},
  };
  for (const Case& c : cases) {
    SimBayLoad load = ParseSimBay(c.text, "bays/broken.json");
    EXPECT_FALSE(load.bay.has_value()) << c.fault;
    EXPECT_EQ(load.error.rfind("bays/broken.json: " + std::string(c.path) + ": ", 0), 0u)
        << c.fault << ": " << load.error;
  }
}

TEST(SimBayFile, MissingFileIsRefusedByName) {
  SimBayLoad load = LoadSimBay("/nonexistent/bay.json");
  EXPECT_FALSE(load.bay);
  EXPECT_NE(load.error.find("/nonexistent/bay.json"), std::string::npos);
}

TEST(SimBayFile, EmptyFileTakesEveryDefault) {
  SimBay bay = BayFromJson("{}");
  EXPECT_EQ(bay.platform, 2);
  EXPECT_TRUE(bay.smartvsd);
  EXPECT_EQ(bay.deviceMap, 0);
  EXPECT_FALSE(bay.versionFails);
  for (const auto& drive : bay.drives) EXPECT_FALSE(drive.has_value());
  EXPECT_TRUE(bay.volumes.empty());

  SimBay one = BayFromJson(R"({"drives": [{"index": 3, "smart": {}}]})");
  ASSERT_TRUE(one.drives[3]);
  EXPECT_FALSE(one.drives[3]->atapi);
  EXPECT_TRUE(one.drives[3]->open);
  EXPECT_FALSE(one.drives[3]->identifyFails);
  EXPECT_EQ(one.drives[3]->smart->status.Answers().size(), 1u);
  EXPECT_EQ(one.drives[3]->smart->status.Answers()[0].cylLow, 0x4F);
}

TEST(SimBayFile, BuildsTheIdentifySectorAsADriveSendsIt) {
  SimBay bay = BayFromJson(R"({"drives": [{"index": 0, "identify": {
      "model": "  ABC", "serial": "99", "firmware": "1.0",
      "cylinders": 1024, "heads": 16, "sectorsPerTrack": 63, "currentCylinders": 1023,
      "currentHeads": 15, "currentSectorsPerTrack": 62, "lbaSectors": 1032192,
      "words": {"49": "0x0200", "53": 3, "3": 7}}}]})");
  const auto& s = bay.drives[0]->identify;
  auto word = [&](int n) { return s[2 * n] | (s[2 * n + 1] << 8); };
  // Texts: the first character of each pair in the high byte, blank-padded, leading blanks kept.
  EXPECT_EQ(s[54], ' ');
  EXPECT_EQ(s[55], ' ');
  EXPECT_EQ(s[56], 'B');
  EXPECT_EQ(s[57], 'A');
  EXPECT_EQ(s[58], ' ');
  EXPECT_EQ(s[59], 'C');
  EXPECT_EQ(s[93], ' ');
  EXPECT_EQ(s[20], '9');
  EXPECT_EQ(s[21], '9');
  EXPECT_EQ(s[39], ' ');
  EXPECT_EQ(s[46], '.');
  EXPECT_EQ(s[47], '1');
  EXPECT_EQ(word(1), 1024);
  EXPECT_EQ(word(3), 7) << "raw words are applied last";
  EXPECT_EQ(word(6), 63);
  EXPECT_EQ(word(54), 1023);
  EXPECT_EQ(word(55), 15);
  EXPECT_EQ(word(56), 62);
  EXPECT_EQ(word(60) | (word(61) << 16), 1032192);
  EXPECT_EQ(word(49), 0x0200);
  EXPECT_EQ(word(53), 3);
}

TEST(SimBayFile, HexSectorIsTakenByteForByte) {
  std::string hex;
  for (int i = 0; i < 512; ++i) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", i & 0xFF);
    hex += digits;
  }
  SimBay bay = BayFromJson(R"({"drives": [{"index": 1, "identifyHex": ")" + hex + R"("}]})");
  for (int i = 0; i < 512; ++i) ASSERT_EQ(bay.drives[1]->identify[i], i & 0xFF) << "byte " << i;
}

TEST(SimBayFile, ListsAreConsumedPerRequestWithTheLastRepeating) {
  SimPlatform platform(BayFromJson(R"({"volumes": [
      {"root": "C:\\", "drive": 0, "totalBytes": 1000, "freeBytes": [900, 500],
       "freeSpaceFails": [false, true, false]}]})"));
  platform::FreeSpace space;
  ASSERT_TRUE(platform.DiskFreeSpace("C:\\", space));
  EXPECT_EQ(space.totalFreeBytes, 900u);
  EXPECT_FALSE(platform.DiskFreeSpace("C:\\", space));
  ASSERT_TRUE(platform.DiskFreeSpace("C:\\", space));
  EXPECT_EQ(space.totalFreeBytes, 500u);
  ASSERT_TRUE(platform.DiskFreeSpace("C:\\", space));
  EXPECT_EQ(space.totalFreeBytes, 500u);
  EXPECT_FALSE(platform.DiskFreeSpace("D:\\", space));
}

TEST(SimBayFile, TraceWritesOneLinePerRequest) {
  test::TempDir dir;
  test::SimRig rig(R"({"platform": 1, "drives": [{"index": 1, "smart": {}}],
                        "volumes": [{"root": "c:\\", "drive": 1}]})");
  ASSERT_TRUE(rig.platform.SetTraceFile(dir.File("trace.txt")));
  rig.table.SetSmartEnabled(1, 1);
  auto vwin32 = rig.platform.OpenChannel(platform::ChannelTarget::Vwin32());
  ASSERT_TRUE(vwin32);
  uint8_t unit = 0;
  EXPECT_EQ(vwin32.channel->DriveMapUnit('c', 0x48, unit), std::nullopt);
  EXPECT_EQ(unit, 0x81);

  std::ifstream trace(dir.File("trace.txt"));
  std::string first, second, extra;
  std::getline(trace, first);
  std::getline(trace, second);
  EXPECT_EQ(first,
            "smartvsd 0x7C084 00000000d800004fc2b0b00001000000"
            "00000000000000000000000000000000");
  EXPECT_EQ(second, "vwin32 0x1 EBX=0x3 ECX=0x486F");
  EXPECT_FALSE(std::getline(trace, extra));
}

}  // namespace
}  // namespace dv::sim

// Reading simulated bay files: what the simulator builds from them and what it refuses.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/ata_commands.h"
#include "platform/sim/sim_bay.h"
#include "support/sim_fixture.h"

namespace dv::sim {
namespace {

using test::BayFromJson;

TEST(SimBayFile, RefusesMalformedFilesNamingTheFileAndThePathOfTheFault) {
  // 1023 hex digits are one short of the 1024 a 512-byte sector needs; prefixing "g" gives the
  // right count but a non-hex digit.
  std::string hex1023(1023, 'a');
  std::string tooMany;
  // 31 attribute objects, one more than the 30 allowed.
  for (int i = 0; i < 31; ++i) tooMany += std::string(i ? "," : "") + R"({"id": 1})";
  struct Case {
    const char* fault;
    std::string text;
    const char* path;
  };
  // Each case pairs a text with the JSON path the error must name: $ for the document, .key for a
  // member, [i] for a list element. Worked limits: a 41-character model and a 21-character NVMe
  // serial are too long, word 256 lies past the 256-word sector, 520 is no power of two, 256 is
  // below 512, and 256 does not fit in a byte.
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
      {"unknown drive type", R"({"drives": [{"index": 0, "type": "scsi"}]})", "$.drives[0].type"},
      {"an NVMe drive without its keys", R"({"drives": [{"index": 0, "type": "nvme"}]})",
       "$.drives[0]"},
      {"an NVMe drive with an identify sector",
       R"({"drives": [{"index": 0, "type": "nvme", "nvme": {}, "identify": {}}]})",
       "$.drives[0].identify"},
      {"an NVMe drive with S.M.A.R.T. answers",
       R"({"drives": [{"index": 0, "type": "nvme", "nvme": {}, "smart": {}}]})",
       "$.drives[0].smart"},
      {"an NVMe drive with a power mode",
       R"({"drives": [{"index": 0, "type": "nvme", "nvme": {}, "powerMode": "idle"}]})",
       "$.drives[0].powerMode"},
      {"NVMe keys on an ATA drive", R"({"drives": [{"index": 0, "nvme": {}}]})",
       "$.drives[0].nvme"},
      {"an NVMe drive on the older platform",
       R"({"platform": 1, "drives": [{"index": 0, "type": "nvme", "nvme": {}}]})",
       "$.drives[0].type"},
      {"unknown NVMe key",
       R"({"drives": [{"index": 0, "type": "nvme", "nvme": {"temperature": 300}}]})",
       "$.drives[0].nvme.temperature"},
      {"NVMe serial too long",
       R"({"drives": [{"index": 0, "type": "nvme", "nvme": {"serial": "123456789012345678901"}}]})",
       "$.drives[0].nvme.serial"},
      {"block size no power of two",
       R"({"drives": [{"index": 0, "type": "nvme", "nvme": {"blockBytes": 520}}]})",
       "$.drives[0].nvme.blockBytes"},
      {"block size below 512",
       R"({"drives": [{"index": 0, "type": "nvme", "nvme": {"blockBytes": 256}}]})",
       "$.drives[0].nvme.blockBytes"},
      {"critical warning beyond a byte",
       R"({"drives": [{"index": 0, "type": "nvme", "nvme": {"criticalWarning": [0, 256]}}]})",
       "$.drives[0].nvme.criticalWarning[1]"},
      {"log failures not flags",
       R"({"drives": [{"index": 0, "type": "nvme", "nvme": {"logFails": [0]}}]})",
       "$.drives[0].nvme.logFails[0]"},
      {"unknown power mode",
       R"({"drives": [{"index": 0, "smart": {}, "powerMode": ["active", "off"]}]})",
       "$.drives[0].powerMode[1]"},
  };
  for (const Case& c : cases) {
    // The name passed in appears only in the message; the text given is what gets parsed.
    SimBayLoad load = ParseSimBay(c.text, "bays/broken.json");
    EXPECT_FALSE(load.bay.has_value()) << c.fault;
    // The error must start with the file name, the path and ": ", so the path is checked exactly,
    // not as a substring.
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
  // "{}" yields platform 2 with smartvsd present, device map 0, no drives and no volumes.
  SimBay bay = BayFromJson("{}");
  EXPECT_EQ(bay.platform, 2);
  EXPECT_TRUE(bay.smartvsd);
  EXPECT_EQ(bay.deviceMap, 0);
  EXPECT_FALSE(bay.versionFails);
  for (const auto& drive : bay.drives) EXPECT_FALSE(drive.has_value());
  EXPECT_TRUE(bay.volumes.empty());

  // A drive given only "smart": {} takes the other drive defaults and a single status answer.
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
  // word(n) joins bytes 2n and 2n+1, little-endian, into identify word n.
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
  // Word 3 given raw overrides the 16 heads.
  EXPECT_EQ(word(3), 7) << "raw words are applied last";
  EXPECT_EQ(word(6), 63);
  EXPECT_EQ(word(54), 1023);
  EXPECT_EQ(word(55), 15);
  EXPECT_EQ(word(56), 62);
  // 1032192 is split low word first: word 60 holds 0xC000 (49152) and word 61 holds 0x000F, as 15
  // × 65536 + 49152 = 1032192.
  EXPECT_EQ(word(60) | (word(61) << 16), 1032192);
  EXPECT_EQ(word(49), 0x0200);
  EXPECT_EQ(word(53), 3);
}

TEST(SimBayFile, HexSectorIsTakenByteForByte) {
  std::string hex;
  for (int i = 0; i < 512; ++i) {
    char digits[3];
    // Upper-case digits, each pair one byte in order; byte i holds i mod 256, so the pattern runs
    // twice over the sector.
    std::snprintf(digits, sizeof digits, "%02X", i & 0xFF);
    hex += digits;
  }
  SimBay bay = BayFromJson(R"({"drives": [{"index": 1, "identifyHex": ")" + hex + R"("}]})");
  for (int i = 0; i < 512; ++i) ASSERT_EQ(bay.drives[1]->identify[i], i & 0xFF) << "byte " << i;
}

TEST(SimBayFile, ListsAreConsumedPerRequestWithTheLastRepeating) {
  // Each list gives one entry per request; once it is used up, its last entry repeats.
  SimPlatform platform(BayFromJson(R"({"volumes": [
      {"root": "C:\\", "drive": 0, "totalBytes": 1000, "freeBytes": [900, 500],
       "freeSpaceFails": [false, true, false]}]})"));
  platform::FreeSpace space;
  ASSERT_TRUE(platform.DiskFreeSpace("C:\\", space));
  EXPECT_EQ(space.totalFreeBytes, 900u);
  // The second request fails on the second freeSpaceFails entry, true.
  EXPECT_FALSE(platform.DiskFreeSpace("C:\\", space));
  ASSERT_TRUE(platform.DiskFreeSpace("C:\\", space));
  EXPECT_EQ(space.totalFreeBytes, 500u);
  // Both lists are past their end here, so 500 and false repeat.
  ASSERT_TRUE(platform.DiskFreeSpace("C:\\", space));
  EXPECT_EQ(space.totalFreeBytes, 500u);
  // A root not listed among the volumes fails.
  EXPECT_FALSE(platform.DiskFreeSpace("D:\\", space));
}

TEST(SimBayFile, AnNvmeDriveAnswersItsAdminCommandsAndNoOthers) {
  // 4294967297 is 2^32 + 1, so the 64-bit block count has bytes 0 and 4 set to 1; 4096-byte blocks
  // give a data size of 2^12.
  SimPlatform platform(BayFromJson(R"({"drives": [{"index": 1, "type": "nvme", "nvme": {
      "model": "NV 512", "serial": "S1", "firmware": "1.0", "namespaceBlocks": 4294967297,
      "blockBytes": 4096, "criticalWarning": [1, 2], "temperatureKelvin": 310,
      "availableSpare": 99, "spareThreshold": 10, "percentageUsed": 3, "mediaErrors": 5,
      "powerOnHours": 70000, "logFails": [false, false, true]}},
      {"index": 2, "smart": {}}]})"));
  auto opened = platform.OpenChannel(platform::ChannelTarget::PhysicalDrive(1));
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened.channel->protocol(), platform::Protocol::Nvme);
  std::vector<uint8_t> data(4096);
  uint32_t result = 0;
  platform::NvmeAdminCommand identify{NVME_ADMIN_IDENTIFY, 0, NVME_IDENTIFY_CONTROLLER};
  identify.dataLength = 4096;
  // nullopt means the command succeeded; otherwise the result holds the fault.
  ASSERT_EQ(opened.channel->NvmeAdmin(identify, data, result), std::nullopt);
  // ASCII, blank-padded, not swapped: serial at 4, model at 24, firmware at 64.
  EXPECT_EQ(std::string(data.begin() + 4, data.begin() + 24), "S1                  ");
  EXPECT_EQ(std::string(data.begin() + 24, data.begin() + 30), "NV 512");
  EXPECT_EQ(data[63], ' ');
  EXPECT_EQ(std::string(data.begin() + 64, data.begin() + 72), "1.0     ");
  platform::NvmeAdminCommand nameSpace{NVME_ADMIN_IDENTIFY, 1, NVME_IDENTIFY_NAMESPACE};
  nameSpace.dataLength = 4096;
  ASSERT_EQ(opened.channel->NvmeAdmin(nameSpace, data, result), std::nullopt);
  EXPECT_EQ(data[0], 1);
  EXPECT_EQ(data[4], 1) << "NSZE, 64 bits little-endian";
  EXPECT_EQ(data[130], 12) << "the current format's data size, as a power of two";
  // The health log: warnings and failures consumed one per read, the last repeating.
  platform::NvmeAdminCommand log{NVME_ADMIN_GET_LOG_PAGE, NVME_NSID_ALL, 0x007F0002};
  log.dataLength = 512;
  std::vector<int> warnings;
  for (int read = 0; read < 4; ++read) {
    // Filling with 0xEE before each read keeps an earlier read's data from passing as this answer.
    data.assign(512, 0xEE);
    const bool failed = opened.channel->NvmeAdmin(log, data, result).has_value();
    warnings.push_back(failed ? -1 : data[0]);
    // First read, little-endian: temperature 310 at bytes 1 and 2, spare 99, threshold 10, used 3,
    // power-on hours 70000 (0x011170) over bytes 128 to 130 of a 16-byte counter, media errors 5
    // at byte 160.
    if (read == 0) {
      EXPECT_EQ(data[1] | data[2] << 8, 310);
      EXPECT_EQ(data[3], 99);
      EXPECT_EQ(data[4], 10);
      EXPECT_EQ(data[5], 3);
      EXPECT_EQ(data[128] | data[129] << 8 | data[130] << 16, 70000);
      EXPECT_EQ(data[160], 5);
      EXPECT_EQ(data[136], 0) << "the upper half of the 16-byte counter";
    }
  }
  // Warnings 1 and 2 come from the first two reads; the third logFails entry, true, fails read 3
  // and, repeating, read 4, so both are -1.
  EXPECT_EQ(warnings, (std::vector<int>{1, 2, -1, -1}));
  // What the drive does not take: a log of another kind, a part of the health log, an ATA
  // command; and an ATA drive takes no NVMe command.
  platform::NvmeAdminCommand firmwareLog{NVME_ADMIN_GET_LOG_PAGE, NVME_NSID_ALL, 0x007F0003};
  firmwareLog.dataLength = 512;
  EXPECT_EQ(opened.channel->NvmeAdmin(firmwareLog, data, result)->kind,
            platform::FaultKind::DeviceAborted);
  // `part` differs from `log` only in cdw10 and a 16-byte length, and is refused all the same.
  platform::NvmeAdminCommand part = log;
  part.cdw10 = 0x00030002;
  part.dataLength = 16;
  EXPECT_EQ(opened.channel->NvmeAdmin(part, data, result)->kind,
            platform::FaultKind::DeviceAborted);
  Sector sector;
  platform::AtaRegisters returned;
  // Each fault carries a kind: DeviceAborted for a command the drive refuses, NotThisProtocol for
  // a command of the other protocol, on either drive.
  EXPECT_EQ(opened.channel->Ata(IdentifyCommand(1, true), sector, returned)->kind,
            platform::FaultKind::NotThisProtocol);
  auto ata = platform.OpenChannel(platform::ChannelTarget::PhysicalDrive(2));
  EXPECT_EQ(ata.channel->protocol(), platform::Protocol::Ata);
  EXPECT_EQ(ata.channel->NvmeAdmin(identify, data, result)->kind,
            platform::FaultKind::NotThisProtocol);
}

TEST(SimBayFile, CheckPowerModeAnswersEachModeAndFailsWhileAsleep) {
  SimPlatform platform(BayFromJson(R"({"drives": [{"index": 0, "smart": {},
      "powerMode": ["active", "idle", "standby", "sleep", "standby"]}]})"));
  auto opened = platform.OpenChannel(platform::ChannelTarget::PhysicalDrive(0));
  ASSERT_TRUE(opened);
  platform::AtaCommand check;
  check.registers.command = ATA_CHECK_POWER_MODE;
  // returnsRegisters asks for the registers after the command, and the count register carries the
  // mode.
  check.registers.device = 0xA0;
  check.returnsRegisters = true;
  std::vector<int> counts;
  // Six checks against five listed modes, so the last one, standby, repeats for the sixth.
  for (int i = 0; i < 6; ++i) {
    Sector sector;
    platform::AtaRegisters returned;
    counts.push_back(opened.channel->Ata(check, sector, returned) ? -1 : returned.count);
  }
  // Active gives 0xFF, idle 0x80 and standby 0x00; in sleep the command fails, recorded as -1.
  EXPECT_EQ(counts, (std::vector<int>{0xFF, 0x80, 0x00, -1, 0x00, 0x00}));
  // Traced as the S.M.A.R.T. requests are: the send-command code, the command register 0xE5.
  EXPECT_EQ(platform.RequestLog()[0].TraceLine(),
            "drive:0 0x7C084 000000000000000000a0e5000000000000000000000000000000000000000000");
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
  // nullopt means success; the unit comes back through the reference.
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
  // Exactly two requests are traced, the smartvsd one first and the vwin32 call after it; a third
  // line fails this check.
  EXPECT_FALSE(std::getline(trace, extra));
}

}  // namespace
}  // namespace dv::sim

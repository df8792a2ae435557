// NVMe drives on the simulated bay: what the start-up finds of them, the verdict of their health
// log for each critical warning, a log that cannot be read, what a check sends, and the parsing of
// the controller's identify and log data.
#include <gtest/gtest.h>

#include <vector>

#include "engine/drive_geometry.h"
#include "engine/identify.h"
#include "engine/nvme_health_log.h"
#include "support/fixed_clock.h"
#include "support/sim_fixture.h"

namespace dv {
namespace {

// JSON for one NVMe drive of the simulated bay. `extra` is spliced inside the "nvme" object just
// before its closing braces, so it must begin with a comma. 1000215216 blocks of 512 bytes give
// 512110190592 bytes.
std::string NvmeDrive(int index, const std::string& extra = "") {
  return R"({"index": )" + std::to_string(index) + R"(, "type": "nvme", "nvme": {"model": "NV 512",
      "serial": "S1", "firmware": "1.0", "namespaceBlocks": 1000215216, "blockBytes": 512)" +
         extra + "}}";
}

// A bay with one NVMe drive at position 0, its start-up run, and what the check recorded.
struct NvmeRig {
  // The clock and the record hook are set before `ProbeDrives`, so a failure found during the
  // start-up itself is stamped by the fixed clock and captured.
  explicit NvmeRig(const std::string& extra) : rig(R"({"drives": [)" + NvmeDrive(0, extra) + "]}") {
    rig.table.clock = &clock;
    rig.table.hooks.appendFailureRecord = [this](int index, int, const char* stamp) {
      // Each record is kept as "index stamp"; the middle argument is ignored.
      records.push_back(std::to_string(index) + " " + stamp);
    };
    rig.table.ProbeDrives();
  }
  // The trace lines of the requests since the last call.
  std::vector<std::string> Requests() {
    // Returns and clears the log. Calling it and discarding the result just empties the log before
    // the requests under test.
    std::vector<std::string> lines;
    for (const sim::LoggedRequest& request : rig.platform.RequestLog())
      lines.push_back(request.TraceLine());
    rig.platform.ClearLogs();
    return lines;
  }

  test::SimRig rig;
  test::FixedClock clock;
  std::vector<std::string> records;
};

TEST(NvmeDrive, TheStartUpIdentifiesItAndReadsItsHealthOnce) {
  NvmeRig nvme(R"(, "temperatureKelvin": 318, "availableSpare": 97, "spareThreshold": 5,
                   "percentageUsed": 3, "mediaErrors": 2, "powerOnHours": 1200)");
  CDriveTable& table = nvme.rig.table;
  const DriveRecord& record = table.drives[0];
  EXPECT_EQ(record.present, 1);
  EXPECT_EQ(record.isAta, 1) << "a disk that answers health queries";
  EXPECT_EQ(record.smartCapable, 1);
  EXPECT_TRUE(record.IsNvme());
  EXPECT_EQ(table.startupStatus[0], STATUS_GOOD);
  // Texts are padded with blanks to 40, 20 and 8 characters: "NV 512" gets 34, "S1" gets 18, "1.0"
  // gets 5.
  EXPECT_EQ(DriveModel(record), std::string("NV 512").append(34, ' ')) << "trailing blanks kept";
  EXPECT_EQ(DriveSerial(record), std::string("S1").append(18, ' '));
  EXPECT_EQ(DriveFirmware(record), "1.0     ");
  EXPECT_EQ(DriveCapacityBytes(record), 1000215216ull * 512);
  const DriveGeometry geometry = ComputeDriveGeometry(record);
  // 512110190592 bytes divided by one million, truncated, is 512110.
  EXPECT_EQ(geometry.capacityMB, 512110u);
  EXPECT_TRUE(geometry.lbaDisplay);
  EXPECT_EQ(geometry.sectors, 1000215216u);
  ASSERT_TRUE(table.nvmeHealth[0]);
  // The fields in order are critical warning, temperature in kelvin, spare, spare threshold,
  // percentage used, power-on hours, then media errors. The JSON's 318 kelvin gives 45 °C.
  EXPECT_EQ(*table.nvmeHealth[0], (NvmeHealthLog{0, 318, 97, 5, 3, 1200, 2}));
  EXPECT_EQ(table.nvmeHealth[0]->TemperatureCelsius(), 45);
  // The health log is read once, during the start-up; its check needs no second read.
  EXPECT_EQ(nvme.Requests(),
            (std::vector<std::string>{"drive:0 0x74080", "drive:0 nvme-admin 0x6 0x0 0x1",
                                      "drive:0 nvme-admin 0x6 0x1 0x0",
                                      "drive:0 nvme-admin 0x2 0xffffffff 0x7f0002"}))
      << "the version request, Identify Controller and Namespace, the health log";
}

// Bit 0x02 (temperature) alone leaves the drive good, and so do the reserved bits 0xC0. Any other
// defined bit, alone or combined, is a failure.
TEST(NvmeDrive, EachCriticalWarningButTheTemperatureIsAFailure) {
  struct Case {
    const char* what;
    int warning;
    int status;
  };
  const Case cases[] = {
      {"no warning", 0x00, STATUS_GOOD},
      {"available spare below its threshold", 0x01, STATUS_FAILURE},
      {"temperature beyond a threshold alone", 0x02, STATUS_GOOD},
      {"reliability degraded", 0x04, STATUS_FAILURE},
      {"media read only", 0x08, STATUS_FAILURE},
      {"volatile memory backup failed", 0x10, STATUS_FAILURE},
      {"persistent memory region read only", 0x20, STATUS_FAILURE},
      {"temperature and spare", 0x03, STATUS_FAILURE},
      {"spare and read only, as QEMU is told in the VM test", 0x09, STATUS_FAILURE},
      {"reserved bits only", 0xC0, STATUS_GOOD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Healthy at start-up; the warning comes with the first periodic check.
    NvmeRig nvme(R"(, "criticalWarning": [0, )" + std::to_string(c.warning) + "]");
    // Discards the start-up requests so only the check's requests are compared below.
    nvme.Requests();
    EXPECT_EQ(nvme.rig.table.CheckDriveStatusIfAwake(0), c.status);
    const bool failed = c.status == STATUS_FAILURE;
    EXPECT_EQ(nvme.rig.table.driveFailed[0], failed ? 1 : 0);
    // The record carries drive 0 and the fixed clock's stamp.
    EXPECT_EQ(nvme.records,
              failed ? std::vector<std::string>{"0 9:05 10/23/98"} : std::vector<std::string>{})
        << "a failure is recorded in the history, anything else is not";
    ASSERT_TRUE(nvme.rig.table.nvmeHealth[0]);
    EXPECT_EQ(nvme.rig.table.nvmeHealth[0]->criticalWarning, c.warning);
    // `CheckDriveStatusIfAwake` sends no power-mode query for an NVMe drive, only the health log
    // read.
    EXPECT_EQ(nvme.Requests(),
              std::vector<std::string>{"drive:0 nvme-admin 0x2 0xffffffff 0x7f0002"})
        << "one admin command per check, and no power mode request";
  }
}

TEST(NvmeDrive, AFailureFoundAtStartUpIsRecordedBeforeAnythingElseRuns) {
  // A single value applies to every read, so the failure appears during `ProbeDrives`. NvmeRig
  // installs its hook before probing for this reason.
  NvmeRig nvme(R"(, "criticalWarning": 9)");
  EXPECT_EQ(nvme.rig.table.startupStatus[0], STATUS_FAILURE);
  EXPECT_EQ(nvme.rig.table.drives[0].smartCapable, 1) << "a failing drive is still monitored";
  EXPECT_EQ(nvme.rig.table.driveFailed[0], 1);
  EXPECT_EQ(nvme.records.size(), 1u);
}

TEST(NvmeDrive, ALogThatCannotBeReadGivesNoVerdict) {
  // Never readable: like an ATA drive whose first check gives no verdict, it is not monitored.
  NvmeRig never(R"(, "criticalWarning": 4, "logFails": true)");
  EXPECT_EQ(never.rig.table.drives[0].present, 1);
  EXPECT_EQ(never.rig.table.startupStatus[0], STATUS_NO_VERDICT);
  EXPECT_EQ(never.rig.table.drives[0].smartCapable, 0);
  EXPECT_FALSE(never.rig.table.nvmeHealth[0]);
  EXPECT_EQ(never.rig.table.driveFailed[0], 0);
  EXPECT_TRUE(never.records.empty());

  // Readable at start-up, not later: the warning of the read that failed counts for nothing.
  NvmeRig later(R"(, "criticalWarning": [0, 4], "logFails": [false, true])");
  EXPECT_EQ(later.rig.table.startupStatus[0], STATUS_GOOD);
  EXPECT_EQ(later.rig.table.drives[0].smartCapable, 1);
  EXPECT_EQ(later.rig.table.CheckDriveStatus(0), STATUS_NO_VERDICT);
  EXPECT_EQ(later.rig.table.driveFailed[0], 0);
  EXPECT_TRUE(later.records.empty());
  ASSERT_TRUE(later.rig.table.nvmeHealth[0]) << "the last log read is kept";
  EXPECT_EQ(later.rig.table.nvmeHealth[0]->criticalWarning, 0);
  ASSERT_TRUE(later.rig.table.driveFault[0]);
  // The fault keeps why the read failed, with the drive's name in front.
  EXPECT_EQ(later.rig.table.driveFault[0]->Text(),
            "drive:0: the drive refused the command: the controller aborts the command");
}

TEST(NvmeDrive, AControllerThatDoesNotIdentifyItselfIsNoDrive) {
  // Drive 0 is an ATA drive, so the bay is not empty. Drive 1's controller refuses Identify.
  test::SimRig rig(R"({"drives": [{"index": 0, "smart": {}, "identify": {"cylinders": 10}},
      {"index": 1, "type": "nvme", "nvme": {"identifyFails": true}}]})");
  rig.table.ProbeDrives();
  EXPECT_EQ(rig.table.drives[1].present, 0);
  EXPECT_EQ(rig.table.drives[1].smartCapable, 0);
  EXPECT_FALSE(rig.table.startupStatus[1]) << "no check of a drive that is not there";
}

TEST(NvmeDrive, ItsVolumesAreFoundByTheControllersModelAndSerial) {
  // The ATA drive carries the same model and serial as the NVMe drive, so only the NVMe identify
  // can tell the two drives' volumes apart.
  test::SimRig rig(R"({"drives": [)" + NvmeDrive(0) + R"(,
      {"index": 1, "identify": {"model": "NV 512", "serial": "S1", "cylinders": 10}, "smart": {}}],
    "volumes": [{"root": "/", "drive": 0, "totalBytes": 100, "freeBytes": 40},
                {"root": "/home", "drive": 1, "totalBytes": 100, "freeBytes": 40}]})");
  rig.table.ProbeDrives();
  // The ATA drive has the same texts, but answers no NVMe identify: its volume is not the NVMe
  // drive's, and the NVMe drive's volume is not the ATA drive's.
  ASSERT_EQ(rig.table.drives[0].volumeCount, 1);
  EXPECT_EQ(rig.table.drives[0].volumes[0].root, "/");
  ASSERT_EQ(rig.table.drives[1].volumeCount, 1);
  EXPECT_EQ(rig.table.drives[1].volumes[0].root, "/home");
  // 40 of 100 bytes free leaves 60 percent used.
  EXPECT_EQ(rig.table.DriveUsedPercent(0), 60);
}

// Identify and log data as a controller returns them.
std::vector<uint8_t> Data(std::size_t size,
                          std::initializer_list<std::pair<std::size_t, uint8_t>> bytes) {
  // Zero-filled, with the listed bytes set. `operator[]` is unchecked, so every offset must be
  // below `size`.
  std::vector<uint8_t> data(size);
  for (const auto& [offset, value] : bytes) data[offset] = value;
  return data;
}

void PutText(std::vector<uint8_t>& data, std::size_t offset, const std::string& text) {
  // Copies the characters with no terminator; the caller must leave room for the whole text.
  std::copy(text.begin(), text.end(), data.begin() + static_cast<std::ptrdiff_t>(offset));
}

TEST(NvmeData, IdentityTextsAreKeptAsAtaTextsAre) {
  std::vector<uint8_t> data(4096);
  // Offsets 4, 24 and 64 hold the serial (20 bytes), model (40) and firmware (8). Two leading
  // blanks are dropped: 20 characters become 18.
  PutText(data, 4, "  SER 1             ");      // leading blanks go
  PutText(data, 24, "Samsung SSD 970 EVO 1TB");  // zeros behind it
  PutText(data, 64, "2B2QEXE7");                 // the whole field
  NvmeIdentity identity;
  ParseIdentifyController(data, identity);
  EXPECT_EQ(identity.serial, "SER 1             ");
  EXPECT_EQ(identity.model, "Samsung SSD 970 EVO 1TB");
  EXPECT_EQ(identity.firmware, "2B2QEXE7") << "it runs into the next field only up to its length";
}

TEST(NvmeData, TheNamespaceSizeIsItsBlocksTimesTheCurrentFormatsBlockSize) {
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    bool parsed;
    uint64_t blocks;
    uint32_t blockBytes;
  };
  // NSZE 0x1000 blocks; two formats, 512 and 4096 bytes (LBADS 9 and 12).
  auto formats = [](uint8_t flbas, uint8_t lbads0, uint8_t lbads1) {
    // NSZE's low bytes are 0x00, 0x10, little-endian 0x1000. Byte 25 holds 1, and formats 0 and 1
    // parse while 2 is refused, so it counts formats from zero. Bytes 130 and 134 give LBADS for
    // formats 0 and 1, and 2 raised to LBADS is the block size.
    return Data(4096, {{1, 0x10}, {25, 1}, {26, flbas}, {130, lbads0}, {134, lbads1}});
  };
  const Case cases[] = {
      {"format 0", formats(0, 9, 12), true, 0x1000, 512},
      {"format 1", formats(1, 9, 12), true, 0x1000, 4096},
      {"metadata bit set in FLBAS", formats(0x11, 9, 12), true, 0x1000, 4096},
      {"a format beyond the table", formats(2, 9, 12), false, 0, 0},
      {"a block size below 512", formats(0, 8, 12), false, 0, 0},
      {"too short", std::vector<uint8_t>(100), false, 0, 0},
  };
  for (const Case& c : cases) {
    NvmeIdentity identity;
    EXPECT_EQ(ParseIdentifyNamespace(c.data, identity), c.parsed) << c.what;
    // On a refusal both fields stay at zero: nothing is filled in part.
    EXPECT_EQ(identity.namespaceBlocks, c.blocks) << c.what;
    EXPECT_EQ(identity.blockBytes, c.blockBytes) << c.what;
  }
}

TEST(NvmeData, TheHealthLogsCountersAreHeldAtTheirLargestValue) {
  // Bytes 1–2 form 0x013F, 319 kelvin, giving 46 °C. The warning 0x05 includes the spare bit 0x01,
  // hence a failure. The 16-byte fields at 128 and 160 hold power-on hours 0x1234 and media errors
  // 7.
  std::vector<uint8_t> log = Data(512, {{0, 0x05},
                                        {1, 0x3F},
                                        {2, 0x01},
                                        {3, 90},
                                        {4, 10},
                                        {5, 130},
                                        {128, 0x34},
                                        {129, 0x12},
                                        {160, 7}});
  NvmeHealthLog parsed = ParseHealthLog(log);
  EXPECT_EQ(parsed, (NvmeHealthLog{0x05, 0x013F, 90, 10, 130, 0x1234, 7}));
  EXPECT_EQ(parsed.TemperatureCelsius(), 46);
  EXPECT_EQ(NvmeVerdict(parsed), STATUS_FAILURE);
  // Byte 136 lies above the low 64 bits of the 128-bit field. Any such byte saturates the counter
  // at UINT64_MAX rather than wrapping, as does the top byte of media errors at 175.
  log[128 + 8] = 1;  // past 64 bits
  log[160 + 15] = 0x80;
  parsed = ParseHealthLog(log);
  EXPECT_EQ(parsed.powerOnHours, UINT64_MAX);
  EXPECT_EQ(parsed.mediaErrors, UINT64_MAX);
}

}  // namespace
}  // namespace dv

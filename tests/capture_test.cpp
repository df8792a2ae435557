// diskvigil-probe --capture: what the drives answered, written as a bay that replays to the very
// same report, so that a drive seen in the field becomes a fixture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "support/run_process.h"
#include "support/sim_fixture.h"

namespace dv {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The report without the times of its incidents, which are the clock's.
json Report(const test::ProcessResult& run) {
  json report = json::parse(run.out, nullptr, false);
  if (report.is_discarded()) return "not JSON: " + run.out + run.err;
  for (auto& drive : report["drives"])
    for (auto& incident : drive["incidents"]) incident = "<time stamp>";
  return report;
}

TEST(ProbeCapture, ABayCapturedFromARunReplaysToTheSameReport) {
  const fs::path source(DV_SOURCE_DIR);
  std::vector<fs::path> bays = {source / "res/demo-bay.json", source / "bench/four-drive-bay.json"};
  for (const auto& entry : fs::directory_iterator(source / "tests/fixtures/golden"))
    if (entry.path().extension() == ".json") bays.push_back(entry.path());
  for (const fs::path& bay : bays) {
    SCOPED_TRACE(bay.filename().string());
    test::TempDir dir;
    auto original = test::RunProcess({DV_PROBE_PATH, "--simulate", bay.string(), "--state-dir",
                                      dir.File("first"), "--capture", dir.File("captured.json")});
    ASSERT_LE(original.exitCode, 3) << original.err;
    ASSERT_TRUE(fs::exists(dir.File("captured.json")));
    auto replayed = test::RunProcess({DV_PROBE_PATH, "--simulate", dir.File("captured.json"),
                                      "--state-dir", dir.File("second")});
    EXPECT_EQ(replayed.exitCode, original.exitCode) << replayed.err;
    EXPECT_EQ(Report(replayed), Report(original));
  }
}

// Captured in the virtual-machine test (tests/vm) from QEMU's emulated AHCI and IDE disks by
// diskvigil-probe --capture, beside the report the probe printed there.
TEST(ProbeCapture, TheEmulatedDisksOfTheVirtualMachineReplayToTheReportTheyGaveThere) {
  const std::string folder = DV_FIXTURE_DIR "/captured/";
  test::TempDir dir;
  auto run = test::RunProcess({DV_PROBE_PATH, "--simulate", folder + "qemu-ahci-and-ide-disks.json",
                               "--state-dir", dir.File("state")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::ifstream in(folder + "qemu-ahci-and-ide-disks.report.json");
  json there = json::parse(in);
  EXPECT_EQ(Report(run), there);
  // What the fixture holds: the AHCI disk's model starts with blanks, as QEMU was told.
  EXPECT_EQ(Report(run)["drives"][0]["model"].get<std::string>().rfind("DV LEADING BLANKS", 0), 0u);
  EXPECT_EQ(Report(run)["drives"][2]["present"], 0) << "the SCSI disk answers no identify";
}

// Captured the same way from QEMU's two emulated NVMe controllers, the second started with
// smart_critical_warning=9: its start-up check fails and is recorded.
TEST(ProbeCapture, TheEmulatedNvmeDisksReplayToTheReportTheyGaveThere) {
  const std::string folder = DV_FIXTURE_DIR "/captured/";
  test::TempDir dir;
  auto run = test::RunProcess({DV_PROBE_PATH, "--simulate", folder + "qemu-nvme-disks.json",
                               "--state-dir", dir.File("state")});
  ASSERT_EQ(run.exitCode, 1) << run.err;
  std::ifstream in(folder + "qemu-nvme-disks.report.json");
  EXPECT_EQ(Report(run), json::parse(in));
  EXPECT_EQ(Report(run)["drives"][1]["nvme"]["criticalWarning"], 9);
  EXPECT_EQ(Report(run)["drives"][1]["incidents"].size(), 1u);
}

TEST(ProbeCapture, AnNvmeDriveIsWrittenInTheBaysOwnTerms) {
  test::TempDir dir;
  std::ofstream(dir.File("bay.json")) << R"({"drives": [{"index": 0, "type": "nvme",
      "nvme": {"model": "  NV", "serial": "S", "namespaceBlocks": 8, "blockBytes": 4096,
               "criticalWarning": [0, 4], "logFails": [false, false, true]}}]})";
  auto run = test::RunProcess({DV_PROBE_PATH, "--simulate", dir.File("bay.json"), "--state-dir",
                               dir.File("state"), "--capture", dir.File("captured.json")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::ifstream in(dir.File("captured.json"));
  const json drive = json::parse(in)["drives"][0];
  EXPECT_EQ(drive["type"], "nvme");
  EXPECT_EQ(drive["nvme"]["model"], "  NV") << "leading blanks kept, padding gone";
  EXPECT_EQ(drive["nvme"]["namespaceBlocks"], 8);
  EXPECT_EQ(drive["nvme"]["blockBytes"], 4096);
  EXPECT_EQ(drive["nvme"]["criticalWarning"], 0) << "one read of the log, one warning";
  EXPECT_FALSE(drive["nvme"].contains("logFails")) << "no read failed";
  EXPECT_FALSE(drive.contains("smart"));
}

TEST(ProbeCapture, KeepsTheSectorsAndAnswersAsTheDriveGaveThem) {
  test::TempDir dir;
  std::ofstream(dir.File("bay.json")) << R"({"drives": [
      {"index": 0, "identify": {"model": "  RAW", "serial": "S", "cylinders": 7},
       "smart": {"status": ["fails", [1, 2], "exceeded"], "readValuesFails": [false, true],
                 "attributes": [{"id": 9, "flags": 1, "value": 3, "threshold": 5}]}},
      {"index": 2, "identifyFails": true}],
    "volumes": [{"root": "/", "drive": 0, "totalBytes": 10, "freeBytes": 4}, {"root": "/net"}]})";
  auto run = test::RunProcess({DV_PROBE_PATH, "--simulate", dir.File("bay.json"), "--state-dir",
                               dir.File("state"), "--capture", dir.File("captured.json")});
  ASSERT_EQ(run.exitCode, 3) << run.err;  // the values read of the check fails: no verdict
  std::ifstream in(dir.File("captured.json"));
  json captured = json::parse(in);
  const json& drive = captured["drives"][0];
  // The identify sector as the drive sent it: the model still byte-swapped ("  RAW" is sent as
  // "  ", "AR", "W "), its blanks kept.
  EXPECT_EQ(drive["identifyHex"].get<std::string>().substr(108, 12), "202041522057");
  EXPECT_EQ(drive["smart"]["status"], json::parse(R"(["fails"])"));
  EXPECT_EQ(drive["smart"]["readValuesFails"], json::parse("[false, true]"));
  EXPECT_EQ(drive["smart"]["valuesHex"].get<std::string>().substr(4, 8), "09010003");
  EXPECT_FALSE(drive["smart"].contains("thresholdsHex")) << "never read";
  EXPECT_EQ(captured["drives"][1], json::parse(R"({"index": 2, "type": "ata",
                                                   "identifyFails": true})"));
  EXPECT_EQ(captured["volumes"], json::parse(R"([{"root": "/", "drive": 0, "totalBytes": 10,
                                                 "freeBytes": 4}, {"root": "/net"}])"));
}

TEST(ProbeCapture, AFileThatCannotBeWrittenIsRefusedBeforeAnyDriveIsAsked) {
  test::TempDir dir;
  auto run = test::RunProcess({DV_PROBE_PATH, "--simulate", DV_SOURCE_DIR "/res/demo-bay.json",
                               "--state-dir", dir.File("state"), "--capture",
                               dir.File("missing/captured.json")});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("missing/captured.json: cannot be written"), std::string::npos) << run.err;
  EXPECT_TRUE(run.out.empty());
  EXPECT_FALSE(fs::exists(dir.File("state")));
}

}  // namespace
}  // namespace dv

// Every device request the program sends, byte for byte, and every field the probe reports, on a
// set of bays whose traces and reports were recorded once and committed (tests/fixtures/golden/
// expected/). The layers between the engine and the drives may be rebuilt at will; what reaches
// a drive and what a script reads may not change unnoticed.
//
// To record them again after a deliberate change: DV_RECORD_GOLDEN=1 ctest -R TraceGolden, then
// read the diff before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "monitor/engine_session.h"
#include "monitor/polling.h"
#include "monitor/sleeping_drives.h"
#include "support/run_process.h"
#include "support/sim_fixture.h"

namespace dv {
namespace {

namespace fs = std::filesystem;

struct GoldenBay {
  std::string name;  // names the expected files
  std::string file;
};

std::vector<GoldenBay> GoldenBays() {
  const fs::path source(DV_SOURCE_DIR);
  std::vector<GoldenBay> bays;
  auto addFolder = [&](const fs::path& folder, const std::string& prefix) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
      bays.push_back({prefix + file.stem().string(), file.string()});
  };
  addFolder(source / "tests/fixtures/golden", "");
  addFolder(source / "tests/fixtures", "fixture-");
  addFolder(source / "bench", "bench-");
  bays.push_back({"demo-bay", (source / "res/demo-bay.json").string()});
  return bays;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The time of an incident is the clock's, not the bay's.
std::string NormalizedReport(const std::string& out) {
  nlohmann::ordered_json report = nlohmann::ordered_json::parse(out, nullptr, false);
  if (report.is_discarded()) return "not JSON:\n" + out;
  for (auto& drive : report["drives"])
    for (auto& incident : drive["incidents"]) incident = "<time stamp>";
  return report.dump(2) + "\n";
}

// The start-up, then three polls of every drive the monitor polls, each followed by the drive's
// space figures, as the monitor's one-minute tick does them: each check of an ATA drive asks its
// power mode first, as the settings of a fresh state directory have it.
std::string StartupAndPollsTrace(const GoldenBay& bay, const test::TempDir& dir) {
  CommandLine options;
  options.simulate = bay.file;
  options.stateDir = dir.File("session-state");
  options.trace = dir.File("session.trace");
  std::string error;
  auto session = EngineSession::Open(options, {}, error);
  if (!session) return "session refused: " + error;
  session->RunStartupProbe({});
  CDriveTable& table = session->table();
  const Settings settings = LoadSettings(session->settings(), 80);
  SleepingDrives sleeping;
  if (!table.nothingToMonitor)
    for (int round = 0; round < 3; ++round)
      for (int index = 0; index < DRIVE_COUNT; ++index) {
        if (!DriveIsPolled(table.drives[index], 1)) continue;
        sleeping.Check(table, index, settings);
        table.DriveUsedPercent(index);
      }
  session.reset();
  return ReadFile(options.trace);
}

void Compare(const std::string& expectedFile, const std::string& actual, const std::string& what) {
  if (std::getenv("DV_RECORD_GOLDEN")) {
    fs::create_directories(fs::path(expectedFile).parent_path());
    std::ofstream(expectedFile, std::ios::binary) << actual;
    return;
  }
  ASSERT_TRUE(fs::exists(expectedFile)) << expectedFile << " is missing";
  EXPECT_EQ(ReadFile(expectedFile), actual) << what << " differs from " << expectedFile;
}

TEST(TraceGolden, RequestsAndReportsAreThoseRecorded) {
  const fs::path expected = fs::path(DV_SOURCE_DIR) / "tests/fixtures/golden/expected";
  const auto bays = GoldenBays();
  ASSERT_GE(bays.size(), 10u);
  for (const GoldenBay& bay : bays) {
    SCOPED_TRACE(bay.name);
    test::TempDir dir;
    auto run = test::RunProcess({DV_PROBE_PATH, "--simulate", bay.file, "--state-dir",
                                 dir.File("probe-state"), "--trace", dir.File("probe.trace")});
    ASSERT_GE(run.exitCode, 0) << run.err;
    ASSERT_LE(run.exitCode, 3) << run.err;
    Compare((expected / (bay.name + ".probe.json")).string(),
            "exit " + std::to_string(run.exitCode) + "\n" + NormalizedReport(run.out),
            "the probe's report");
    Compare((expected / (bay.name + ".startup.trace")).string(), ReadFile(dir.File("probe.trace")),
            "the probe's trace");
    Compare((expected / (bay.name + ".polls.trace")).string(), StartupAndPollsTrace(bay, dir),
            "the trace of the start-up and three polls");
  }
}

}  // namespace
}  // namespace dv

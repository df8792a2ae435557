// diskvigil-probe --format prometheus: the metrics a monitoring system reads, valid for promtool,
// with exactly the attribute reads added to the requests of the start-up, and --output written
// whole or not at all.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "engine/time_stamp.h"
#include "support/run_process.h"
#include "support/sim_fixture.h"

namespace dv {
namespace {

namespace fs = std::filesystem;

// Drive 0 healthy, with an attribute whose raw value needs all 48 bits and a model that needs
// escaping; drive 2 failing at start, with a volume; drive 3 without S.M.A.R.T.
const char* kBay = R"({"drives": [
    {"index": 0, "identify": {"model": "QUOTE\" BACK\\ SLASH", "serial": "S0  ",
                              "firmware": "F0", "lbaSectors": 20000000,
                              "cylinders": 16383, "heads": 16, "sectorsPerTrack": 63},
     "smart": {"attributes": [
       {"id": 5, "flags": 51, "value": 100, "worst": 98, "raw": 281474976710655, "threshold": 36},
       {"id": 194, "flags": 34, "value": 40, "worst": 30, "raw": 40}]}},
    {"index": 2, "identify": {"model": "FAILING", "serial": "S2", "cylinders": 100, "heads": 2,
                              "sectorsPerTrack": 10},
     "smart": {"status": ["good", "exceeded"]}},
    {"index": 3, "identify": {"model": "NO SMART", "serial": "S3", "cylinders": 1}}],
  "volumes": [{"root": "/srv/da\"ta", "drive": 2, "totalBytes": 1000, "freeBytes": 100}]})";

// Pairs a probe run's finished process with the request trace it wrote, one string per trace line,
// so two runs can be compared by what they sent to the drives.
struct ProbeRun {
  test::ProcessResult probe;
  std::vector<std::string> trace;
};

// Writes kBay afresh and runs the probe with a state directory and trace file named after `state`,
// so two calls in one TempDir share the bay but not their state. The trace is read only after the
// process has ended; a missing trace file leaves the list empty.
ProbeRun Probe(const test::TempDir& dir, const std::string& format, const std::string& state) {
  std::ofstream(dir.File("bay.json")) << kBay;
  ProbeRun run;
  run.probe = test::RunProcess({DV_PROBE_PATH, "--simulate", dir.File("bay.json"), "--state-dir",
                                dir.File(state), "--trace", dir.File(state + ".trace"), "--format",
                                format});
  std::ifstream trace(dir.File(state + ".trace"));
  for (std::string line; std::getline(trace, line);) run.trace.push_back(line);
  return run;
}

// Matches whole lines only, so a series with extra labels, another label order or another value
// does not count; an expected line must be spelled exactly as it is emitted.
bool Has(const std::string& metrics, const std::string& line) {
  std::istringstream lines(metrics);
  for (std::string l; std::getline(lines, l);)
    if (l == line) return true;
  return false;
}

TEST(PrometheusMetrics, TellEveryDrivesHealthHistoryCapacityAttributesAndVolumes) {
  test::TempDir dir;
  const auto before = std::time(nullptr);
  ProbeRun run = Probe(dir, "prometheus", "state");
  const auto after = std::time(nullptr);
  // Exit code 1 goes with a failed drive, drive 2 here; the error stream is printed if the code
  // differs.
  ASSERT_EQ(run.probe.exitCode, 1) << run.probe.err;
  const std::string& m = run.probe.out;
  // Every per-drive series carries these three labels in this order; the bay has no drive 1, so
  // only positions 0, 2 and 3 appear.
  const std::string d0 = R"(position="0",device="drive:0",serial="S0")";
  const std::string d2 = R"(position="2",device="drive:2",serial="S2")";
  // Worked values: drive 0 has 20000000 LBA sectors × 512 = 10240000000 bytes; drive 2 has no LBA
  // count, so 100 × 2 × 10 = 2000 sectors × 512 = 1024000; the raw 281474976710655 is 2^48 − 1;
  // attribute 194 has no threshold in the bay, so its threshold series reads 0. The model's quote
  // and backslash come out escaped, as label values require.
  const std::string expected[] = {
      "diskvigil_drive_info{" + d0 +
          R"(,protocol="ata",model="QUOTE\" BACK\\ SLASH",firmware="F0"} 1)",
      "diskvigil_drive_healthy{" + d0 + "} 1",
      "diskvigil_drive_healthy{" + d2 + "} 0",
      "diskvigil_drive_check_result{" + d0 + "} 0",
      "diskvigil_drive_check_result{" + d2 + "} 1",
      "diskvigil_drive_failures_recorded{" + d2 + "} 1",
      "diskvigil_drive_failures_recorded{" + d0 + "} 0",
      "diskvigil_drive_capacity_bytes{" + d0 + "} 10240000000",  // the LBA count
      "diskvigil_drive_capacity_bytes{" + d2 + "} 1024000",      // 100 x 2 x 10 sectors
      "diskvigil_ata_attribute{" + d0 + R"(,id="5",type="raw"} 281474976710655)",
      "diskvigil_ata_attribute{" + d0 + R"(,id="5",type="value"} 100)",
      "diskvigil_ata_attribute{" + d0 + R"(,id="5",type="worst"} 98)",
      "diskvigil_ata_attribute{" + d0 + R"(,id="5",type="threshold"} 36)",
      "diskvigil_ata_attribute{" + d0 + R"(,id="194",type="threshold"} 0)",
      R"(diskvigil_volume_size_bytes{device="drive:2",mountpoint="/srv/da\"ta"} 1000)",
      R"(diskvigil_volume_free_bytes{device="drive:2",mountpoint="/srv/da\"ta"} 100)",
      "diskvigil_probe_success 1",
      "# TYPE diskvigil_drive_healthy gauge",
  };
  // On failure the whole output is printed after the missing line.
  for (const std::string& line : expected) EXPECT_TRUE(Has(m, line)) << line << "\nin:\n" << m;
  // Drive 3 is there, but its S.M.A.R.T. gives no verdict: no attributes are asked of it.
  EXPECT_TRUE(
      Has(m, R"(diskvigil_drive_check_result{position="3",device="drive:3",serial="S3"} -1)"));
  // A prefix search rather than Has, so an attribute series for position 3 fails the check
  // whatever its other labels.
  EXPECT_EQ(m.find(R"(diskvigil_ata_attribute{position="3")"), std::string::npos);
  EXPECT_EQ(m.find("diskvigil_drive_last_failure_timestamp_seconds{" + d0), std::string::npos)
      << "only a drive with a failure has a newest one";

  // The failure's time is the minute it was recorded, and the run's time now.
  std::smatch found;
  // The (\d+) group takes whole seconds; a fractional or signed value would not match and fails
  // the assertion.
  ASSERT_TRUE(std::regex_search(
      m, found,
      std::regex("diskvigil_drive_last_failure_timestamp_seconds\\{" + d2 + "\\} (\\d+)")));
  const long long failedAt = std::stoll(found[1]);
  // A time kept to the minute can lie up to 59 seconds before the run began: a probe started 45 s
  // past a minute records that minute's start, 45 s before `before`, hence the 60-second margin.
  EXPECT_GE(failedAt, before - 60);
  EXPECT_LE(failedAt, after);
  // Whole minutes since the epoch are multiples of 60.
  EXPECT_EQ(failedAt % 60, 0);
  ASSERT_TRUE(
      std::regex_search(m, found, std::regex("diskvigil_probe_last_run_timestamp_seconds (\\d+)")));
  // The run's own timestamp keeps its seconds, so it must fall between the two clock readings
  // taken around the process.
  EXPECT_GE(std::stoll(found[1]), before);
  EXPECT_LE(std::stoll(found[1]), after);

  // The metrics text is handed to promtool as its input; a nonzero exit means promtool found the
  // text invalid.
  test::ProcessResult lint = test::RunProcess({"/usr/bin/promtool", "check", "metrics"}, m);
  EXPECT_EQ(lint.exitCode, 0) << "promtool (Debian package prometheus) refused it:\n"
                              << lint.out << lint.err;
}

// Runs on a shared fixture file instead of kBay and without a trace, so only the output is
// checked.
TEST(PrometheusMetrics, TellAnNvmeDrivesHealthLog) {
  test::TempDir dir;
  auto run = test::RunProcess({DV_PROBE_PATH, "--simulate",
                               DV_FIXTURE_DIR "/nvme-drives-and-a-sleeping-disk.json",
                               "--state-dir", dir.File("state"), "--format", "prometheus"});
  ASSERT_EQ(run.exitCode, 1) << run.err;  // the drive with critical warning 9 has failed
  const std::string& m = run.out;
  // Drive 1 of the fixture is the NVMe drive whose health log carries the failure.
  const std::string d1 = R"(position="1",device="drive:1",serial="NVWARN2")";
  // 1000204886016 is 244190646 × 4096. The temperature series is in Celsius, whereas the health
  // log's temperature field holds kelvin.
  const std::string expected[] = {
      "diskvigil_drive_info{" + d1 + R"(,protocol="nvme",model="NV 1TB",firmware="2.1"} 1)",
      "diskvigil_drive_healthy{" + d1 + "} 0",
      "diskvigil_drive_capacity_bytes{" + d1 + "} 1000204886016",  // 244190646 blocks of 4 KiB
      "diskvigil_nvme_critical_warning{" + d1 + "} 9",
      "diskvigil_nvme_temperature_celsius{" + d1 + "} 37",
      "diskvigil_nvme_available_spare_ratio{" + d1 + "} 0.04",
      "diskvigil_nvme_available_spare_threshold_ratio{" + d1 + "} 0.1",
      "diskvigil_nvme_percentage_used_ratio{" + d1 + "} 1.01",
      "diskvigil_nvme_media_errors_total{" + d1 + "} 12",
      "# TYPE diskvigil_nvme_media_errors_total counter",
  };
  for (const std::string& line : expected) EXPECT_TRUE(Has(m, line)) << line << "\nin:\n" << m;
  // Protocol-specific families stay apart: the NVMe drive has no ATA attribute series, and the ATA
  // drive at position 3 has no health-log series.
  EXPECT_EQ(m.find(R"(diskvigil_ata_attribute{position="1")"), std::string::npos)
      << "an NVMe drive has no ATA attributes";
  EXPECT_EQ(m.find(R"(diskvigil_nvme_critical_warning{position="3")"), std::string::npos)
      << "an ATA drive has no health log";
  test::ProcessResult lint = test::RunProcess({"/usr/bin/promtool", "check", "metrics"}, m);
  EXPECT_EQ(lint.exitCode, 0) << lint.out << lint.err;
}

// Runs the same bay twice, JSON first, each in its own state directory, so both start-ups see
// identical drives and fresh state and their traces can be compared request for request.
TEST(PrometheusMetrics, AddOnlyTheAttributeReadsOfEachMonitoredDriveToTheRequests) {
  test::TempDir dir;
  ProbeRun json = Probe(dir, "json", "json");
  ProbeRun metrics = Probe(dir, "prometheus", "metrics");
  ASSERT_EQ(json.probe.exitCode, 1);
  // The Prometheus trace must begin with the JSON trace, line for line; whatever follows is the
  // extra work of the metrics format.
  ASSERT_GE(metrics.trace.size(), json.trace.size());
  EXPECT_EQ(std::vector<std::string>(metrics.trace.begin(),
                                     metrics.trace.begin() + static_cast<long>(json.trace.size())),
            json.trace)
      << "the start-up sends what it sends for the JSON report";
  // The static_cast to long gives a signed iterator offset.
  const std::vector<std::string> added(metrics.trace.begin() + static_cast<long>(json.trace.size()),
                                       metrics.trace.end());
  // READ ATTRIBUTE VALUES (0xD0) and THRESHOLDS (0xD1) of drives 0 and 2; drive 3 is not monitored.
  ASSERT_EQ(added.size(), 4u);
  // Listed in the order they must be sent: drive 0 before drive 2, values before thresholds.
  const char* kinds[] = {"drive:0 0x7C088 00020000d0", "drive:0 0x7C088 00020000d1",
                         "drive:2 0x7C088 00020000d0", "drive:2 0x7C088 00020000d1"};
  // rfind(kind, 0) == 0 tests for a prefix, so only the start of each trace line is pinned and the
  // rest of the request bytes are not checked.
  for (std::size_t i = 0; i < added.size(); ++i)
    EXPECT_EQ(added[i].rfind(kinds[i], 0), 0u) << added[i];
}

// Three runs: one writes the report to a file, one has an output path that cannot be written, and
// one asks for an unknown format.
TEST(PrometheusMetrics, OutputFileIsWrittenWholeOrRefusedBeforeAnyDriveIsAsked) {
  test::TempDir dir;
  std::ofstream(dir.File("bay.json")) << kBay;
  // A file already holding other text shows that the report replaces it rather than appending.
  std::ofstream(dir.File("old.prom")) << "old\n";
  auto written = test::RunProcess({DV_PROBE_PATH, "--simulate", dir.File("bay.json"), "--state-dir",
                                   dir.File("state"), "--format", "prometheus", "--output",
                                   dir.File("old.prom")});
  EXPECT_EQ(written.exitCode, 1) << written.err;
  // With --output, nothing goes to standard output.
  EXPECT_TRUE(written.out.empty());
  std::ifstream file(dir.File("old.prom"));
  std::string first;
  std::getline(file, first);
  EXPECT_EQ(first.rfind("# HELP diskvigil_drive_info", 0), 0u) << first;
  // Only the others-read bit is checked; the rest of the mode is not pinned.
  EXPECT_EQ(fs::status(dir.File("old.prom")).permissions() & fs::perms::others_read,
            fs::perms::others_read)
      << "node_exporter runs as another user and must read it";
  std::size_t files = 0;
  // Only bay.json and old.prom may remain as regular files; the state directory is not a regular
  // file and does not count, so any temporary file left behind raises the count above 2.
  for (const auto& entry : fs::directory_iterator(dir.path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 2u) << "a temporary file was left behind";

  // No --format is given, so the default format applies; the parent directory "missing" does not
  // exist.
  auto refused =
      test::RunProcess({DV_PROBE_PATH, "--simulate", dir.File("bay.json"), "--state-dir",
                        dir.File("state2"), "--output", dir.File("missing/report.json")});
  // Exit code 2 marks the refusal, and the absent state2 directory shows it came before the state
  // directory was even created.
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("cannot be written"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(dir.File("state2")));

  // With no --simulate and no state directory, the format is refused while the options are read.
  auto badFormat = test::RunProcess({DV_PROBE_PATH, "--format", "xml"});
  EXPECT_EQ(badFormat.exitCode, 2);
  EXPECT_NE(badFormat.err.find("--format takes json or prometheus"), std::string::npos);
}

// Round-trips four local times through their text form, then feeds texts that must not parse.
TEST(TimeStamp, ReadsBackWhatItWritesAndNothingElse) {
  for (const platform::LocalTime& t :
       {platform::LocalTime{1998, 10, 23, 9, 5, 0}, platform::LocalTime{2026, 12, 31, 23, 59, 0},
        platform::LocalTime{2069, 1, 1, 0, 0, 0}, platform::LocalTime{1970, 2, 28, 12, 30, 0}}) {
    // Only year through minute are compared; the seconds are zero in every case.
    std::optional<platform::LocalTime> back = ParseTimeStamp(FormatTimeStamp(t));
    ASSERT_TRUE(back) << FormatTimeStamp(t);
    EXPECT_EQ(std::tie(back->year, back->month, back->day, back->hour, back->minute),
              std::tie(t.year, t.month, t.day, t.hour, t.minute))
        << FormatTimeStamp(t);
  }
  // The refusals outline the accepted shape, hour:minute then month/day/year with nothing before
  // or after: hour 25, minute 61, month 13 and day 0 all fail, as do a missing date or year, a
  // trailing word and a leading letter.
  for (const char* text : {"", "9:05", "9:05 10/23", "25:00 1/1/26", "9:61 1/1/26", "9:05 13/1/26",
                           "9:05 1/0/26", "9:05 1/1/26 extra", "x9:05 1/1/26"})
    EXPECT_FALSE(ParseTimeStamp(text)) << '"' << text << '"';
}

}  // namespace
}  // namespace dv

// diskvigil-probe as users script it: its JSON, its exit codes and what it leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/startup_messages.h"
#include "support/run_process.h"
#include "support/sim_fixture.h"
#include "support/small_disk.h"
#include "support/store_fixture.h"
#include "support/unprivileged.h"

namespace dv {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

std::string Fixture(const std::string& name) {
  // DV_FIXTURE_DIR comes from the build; fixtures are bay files in that directory.
  return std::string(DV_FIXTURE_DIR) + "/" + name;
}

test::ProcessResult Probe(std::vector<std::string> arguments, int timeoutMs = -1) {
  // The probe's own path goes first as the program to run, followed by the test's arguments.
  arguments.insert(arguments.begin(), DV_PROBE_PATH);
  return test::RunProcess(arguments, {}, timeoutMs);
}

json Parse(const test::ProcessResult& run) {
  // Parsed with exceptions off. Output that is not JSON yields a discarded value, which fails the
  // expectation with stdout and stderr shown rather than throwing out of the test.
  json document = json::parse(run.out, nullptr, false);
  EXPECT_FALSE(document.is_discarded()) << "not JSON: " << run.out << run.err;
  return document;
}

TEST(ProbeCommand, ReportsEveryFieldOfEveryPosition) {
  test::TempDir state;
  auto run = Probe(
      {"--simulate", Fixture("healthy-drive-with-two-volumes.json"), "--state-dir", state.path()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  json doc = Parse(run);
  EXPECT_EQ(doc["platform"], 2);
  EXPECT_EQ(doc["nothingToMonitor"], 0);
  EXPECT_TRUE(doc["message"].is_null());
  ASSERT_EQ(doc["drives"].size(), 4u);
  const json& d = doc["drives"][0];
  const char* fields[] = {"index",         "present",    "isAta",      "smartCapable", "failed",
                          "startupStatus", "model",      "serial",     "firmware",     "identify",
                          "capacityMB",    "lbaDisplay", "cylinders",  "heads",        "sectors",
                          "pio",           "dma",        "historyKey", "usedPercent",  "volumes",
                          "incidents"};
  // Every position, including empty ones, must carry every key, with null where there is no value.
  for (const char* field : fields)
    for (const json& drive : doc["drives"]) EXPECT_TRUE(drive.contains(field)) << field;
  EXPECT_EQ(d["present"], 1);
  EXPECT_EQ(d["smartCapable"], 1);
  EXPECT_EQ(d["startupStatus"], 0);
  EXPECT_EQ(d["model"], "ABC 1234" + std::string(32, ' '));
  EXPECT_EQ(d["serial"], "99" + std::string(18, ' '));
  EXPECT_EQ(d["firmware"], "1.0     ");
  EXPECT_EQ(d["identify"].get<std::string>().size(), 1024u);
  EXPECT_EQ(d["capacityMB"], 528);
  EXPECT_EQ(d["lbaDisplay"], false);
  EXPECT_EQ(d["cylinders"], 1024);
  EXPECT_EQ(d["pio"], 4);
  EXPECT_EQ(d["dma"], 2);
  // Blanks are trimmed after the model and the firmware, not after the serial number.
  EXPECT_EQ(d["historyKey"],
            "SOFTWARE\\Halvern\\Diskvigil\\Drives\\ABC 1234\\1.0\\99" + std::string(18, ' '));
  EXPECT_EQ(d["usedPercent"], 72);  // 1083 of 4000 bytes free
  ASSERT_EQ(d["volumes"].size(), 2u) << "the network volume lies on no drive";
  EXPECT_EQ(d["volumes"][0], json::parse(R"({"root": "C:\\", "totalBytes": 1000, "freeBytes": 333,
                            "usedBytes": 667, "percentUsed": 66, "percentFree": 34})"));
  EXPECT_TRUE(d["incidents"].empty());
  // An empty position has no verdict: null, not a number.
  EXPECT_TRUE(doc["drives"][1]["startupStatus"].is_null());
  EXPECT_EQ(doc["drives"][1]["present"], 0);
}

TEST(ProbeCommand, ReportsNvmeDrivesWithTheirHealthLogAndNullWhereAtaOnlyFieldsAre) {
  test::TempDir state;
  auto run = Probe({"--simulate", Fixture("nvme-drives-and-a-sleeping-disk.json"), "--state-dir",
                    state.path()});
  // The exit code is 1 when any drive fails at start-up.
  ASSERT_EQ(run.exitCode, 1) << "drive 1 reports critical warnings: " << run.err;
  json doc = Parse(run);
  const json& good = doc["drives"][0];
  EXPECT_EQ(good["protocol"], "nvme");
  // An NVMe drive reports `isAta` 1 because it answers health queries. Fields that only an ATA
  // identify block supplies are null.
  EXPECT_EQ(good["isAta"], 1);
  EXPECT_EQ(good["smartCapable"], 1);
  EXPECT_EQ(good["startupStatus"], 0);
  EXPECT_TRUE(good["identify"].is_null());
  EXPECT_TRUE(good["pio"].is_null());
  EXPECT_TRUE(good["dma"].is_null());
  EXPECT_EQ(good["lbaDisplay"], true);
  EXPECT_EQ(good["sectors"], 1000215216u);
  EXPECT_EQ(good["capacityMB"], 512110u) << "the namespace in millions of bytes";
  EXPECT_EQ(good["nvme"], json::parse(R"({"criticalWarning": 0, "temperatureC": 45,
      "availableSpare": 97, "spareThreshold": 10, "percentageUsed": 3, "mediaErrors": 0,
      "powerOnHours": 1200})"));
  EXPECT_EQ(good["historyKey"],
            "SOFTWARE\\Halvern\\Diskvigil\\Drives\\NV 512\\1.0\\NVGOOD1             ");
  EXPECT_EQ(good["volumes"].size(), 1u);
  // The keys in the order of an ATA drive's, with the health log after the transfer modes.
  const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(run.out);
  std::vector<std::string> keys;
  for (const auto& [key, value] : ordered["drives"][0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "index", "present", "isAta", "protocol", "smartCapable", "failed",
                      "startupStatus", "model", "serial", "firmware", "identify", "capacityMB",
                      "lbaDisplay", "cylinders", "heads", "sectors", "pio", "dma", "nvme",
                      "historyKey", "usedPercent", "volumes", "incidents"}));

  const json& warning = doc["drives"][1];
  EXPECT_EQ(warning["failed"], 1);
  EXPECT_EQ(warning["startupStatus"], 1);
  EXPECT_EQ(warning["incidents"].size(), 1u) << "recorded at start-up";
  EXPECT_EQ(warning["capacityMB"], 1000204u) << "4096-byte blocks";
  EXPECT_EQ(warning["nvme"]["criticalWarning"], 9);
  // A percentage used above 100 is reported as the log gives it.
  EXPECT_EQ(warning["nvme"]["percentageUsed"], 101);
  // The log was readable at start-up; only later reads fail.
  EXPECT_EQ(doc["drives"][2]["startupStatus"], 0);
  EXPECT_TRUE(doc["drives"][2]["nvme"].is_object());
  // The ATA disk in standby is checked at start-up all the same, and has no "nvme".
  const json& ata = doc["drives"][3];
  EXPECT_EQ(ata["protocol"], "ata");
  EXPECT_EQ(ata["startupStatus"], 0);
  // Drives that are not NVMe have no "nvme" key at all, rather than null.
  EXPECT_FALSE(ata.contains("nvme"));
}

TEST(ProbeCommand, AnNvmeDriveWhoseLogCannotBeReadHasNoHealthValues) {
  test::TempDir state;
  // A bay written on the spot: one NVMe drive whose log never reads.
  std::ofstream(state.File("bay.json")) << R"({"drives": [{"index": 0, "type": "nvme",
      "nvme": {"model": "NV", "logFails": true}}]})";
  auto run = Probe({"--simulate", state.File("bay.json"), "--state-dir", state.File("state")});
  // The only drive gets no verdict, so nothing is monitored and the exit code is 3.
  EXPECT_EQ(run.exitCode, 3) << "no verdict at start-up: nothing to monitor";
  json doc = Parse(run);
  EXPECT_EQ(doc["drives"][0]["present"], 1);
  // -1 is the JSON form of no verdict.
  EXPECT_EQ(doc["drives"][0]["startupStatus"], -1);
  EXPECT_TRUE(doc["drives"][0]["nvme"].is_null());
}

TEST(ProbeCommand, FailureAtStartIsRecordedAndGivesExitCodeOne) {
  test::TempDir state;
  std::vector<std::string> args = {"--simulate", Fixture("drive-failing-at-start.json"),
                                   "--state-dir", state.path()};
  auto first = Probe(args);
  ASSERT_EQ(first.exitCode, 1) << first.err;
  json doc = Parse(first);
  EXPECT_EQ(doc["drives"][3]["failed"], 1);
  EXPECT_EQ(doc["drives"][3]["startupStatus"], 1);
  EXPECT_EQ(doc["drives"][3]["incidents"].size(), 1u);
  EXPECT_EQ(doc["drives"][0]["failed"], 0);

  // The history belongs to the drive and outlives the run.
  auto second = Probe(args);
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_EQ(Parse(second)["drives"][3]["incidents"].size(), 2u);
}

TEST(ProbeCommand, NothingToMonitorGivesExitCodeThreeAndTheMessage) {
  test::TempDir state;
  std::ofstream(state.File("bay.json"))
      << R"({"drives": [{"index": 0, "identify": {"cylinders": 1}}]})";
  auto run = Probe({"--simulate", state.File("bay.json"), "--state-dir", state.File("state")});
  EXPECT_EQ(run.exitCode, 3);
  // The message goes to stderr as well as into the JSON.
  EXPECT_NE(run.err.find(MESSAGE_NO_SMART_DRIVES), std::string::npos) << run.err;
  json doc = Parse(run);
  EXPECT_EQ(doc["nothingToMonitor"], 1);
  EXPECT_EQ(doc["message"], MESSAGE_NO_SMART_DRIVES);
}

TEST(ProbeCommand, BadUsageOrBayFileGivesExitCodeTwoAndWritesNothing) {
  test::TempDir dir;
  std::ofstream(dir.File("broken.json")) << R"({"drives": [{"index": 7}]})";
  // Both numbers lie beyond a double's range.
  std::ofstream(dir.File("overflow.json")) << R"({"platform": -1e309})";
  std::ofstream(dir.File("overflow-in-list.json"))
      << R"({"volumes": [{"root": "C:\\", "totalBytes": 1e400}]})";
  // Opening a FIFO to read would block with no writer; the probe must refuse it before reading.
  ASSERT_EQ(mkfifo(dir.File("fifo.json").c_str(), 0600), 0);
  // A little over 5 MiB of blanks, above the 4 MiB limit.
  std::ofstream(dir.File("huge.json")) << "{}" << std::string(5 * 1024 * 1024, ' ');
  const std::string state = dir.File("state");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--simulate", dir.File("broken.json")}, "broken.json: $.drives[0].index"},
      {{"--simulate", dir.File("missing.json")}, "missing.json"},
      {{"--frobnicate"}, "unknown option: --frobnicate"},
      {{"--simulate"}, "--simulate needs"},
      {{"--trace", dir.File("t")}, "--trace"},
      // A number beyond a double: refused with its path, not an uncaught exception (abort).
      {{"--simulate", dir.File("overflow.json")}, "overflow.json: $.platform: "},
      {{"--simulate", dir.File("overflow-in-list.json")},
       "overflow-in-list.json: $.volumes[0].totalBytes: "},
      // What is no bay file is refused unread: a pipe would block, a device never end.
      {{"--simulate", dir.File("fifo.json")}, "fifo.json: not a regular file"},
      {{"--simulate", "/dev/zero"}, "/dev/zero: not a regular file"},
      {{"--simulate", dir.File("huge.json")}, "huge.json: larger than 4 MiB"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--state-dir", state});
    // With nothing after it, "--simulate" has no file. Appending "--state-dir" after it would make
    // that the file, so the option is moved last.
    if (c.args.size() == 1 && c.args[0] == "--simulate")
      args = {"--state-dir", state, "--simulate"};
    // The 20-second limit turns a probe blocked on the FIFO or `/dev/zero` into a timed-out run
    // instead of a hung test.
    auto run = Probe(args, 20000);
    EXPECT_FALSE(run.timedOut) << c.message;
    EXPECT_EQ(run.exitCode, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << c.message;
    // Usage errors must be caught before the state directory is created.
    EXPECT_FALSE(fs::exists(state)) << c.message << ": the state directory was touched";
  }
}

// Whatever the state directory does not allow, the drives are checked and reported, and stderr
// says what could not be saved. A table of the directories users and machines come with.
TEST(ProbeCommand, ChecksTheDrivesWhateverTheStateDirectoryAllowsAndSaysWhatWasNotSaved) {
  test::TempDir dir;
  ASSERT_EQ(mkdir(dir.File("real").c_str(), 0700), 0);
  ASSERT_EQ(symlink(dir.File("real").c_str(), dir.File("linked").c_str()), 0);
  ASSERT_EQ(mkdir(dir.File("open to all").c_str(), 0777), 0);
  // `chmod` is repeated because the umask may clear bits that `mkdir` was asked for.
  ASSERT_EQ(chmod(dir.File("open to all").c_str(), 0777), 0);
  std::ofstream(dir.File("a file")) << "x";
  struct Case {
    const char* what;
    std::string stateDir;
    // Each entry must occur somewhere on stderr.
    std::vector<std::string> told;  // nothing: nothing to tell
    std::string storeAt;            // where the store then lies; empty: nowhere
  };
  const Case cases[] = {
      {"a link to the directory", dir.File("linked"), {}, dir.File("real/registry.db")},
      {"a directory anyone may write",
       dir.File("open to all"),
       {"may be written by others (mode 0777): make it private with: chmod go-w " +
            dir.File("open to all"),
        "the failure of drive 3 (FAILING ONE) found at ",
        " was not recorded in its history: no usable state directory"},
       ""},
      {"a directory that cannot be made",
       dir.File("a file/state"),
       {"cannot create the state directory " + dir.File("a file/state")},
       ""},
  };
  for (const Case& c : cases) {
    auto run = Probe(
        {"--simulate", Fixture("drive-failing-at-start.json"), "--state-dir", c.stateDir}, 20000);
    EXPECT_EQ(run.exitCode, 1) << c.what << ": " << run.err;
    json doc = Parse(run);
    EXPECT_EQ(doc["drives"][3]["failed"], 1) << c.what;
    EXPECT_EQ(doc["drives"][0]["present"], 1) << c.what;
    if (c.told.empty()) {
      // Nothing to tell means stderr must be exactly empty.
      EXPECT_EQ(run.err, "") << c.what;
    }
    for (const std::string& part : c.told)
      EXPECT_NE(run.err.find(part), std::string::npos) << c.what << ": " << run.err;
    if (!c.storeAt.empty()) {
      EXPECT_TRUE(fs::exists(c.storeAt)) << c.what;
    }
  }
  // The directory anyone may write gets a warning and no files.
  EXPECT_TRUE(fs::is_empty(dir.File("open to all"))) << "nothing is written where others write";
}

TEST(ProbeCommand, APipeUnderAHistoryFilesNameNeverHangsTheProbe) {
  test::TempDir dir;
  std::vector<std::string> args = {"--simulate", Fixture("drive-failing-at-start.json"),
                                   "--state-dir", dir.path()};
  ASSERT_EQ(Probe(args).exitCode, 1);
  // The first run leaves exactly one history file, for drive 3.
  std::vector<std::string> files = test::HistoryFiles(dir.path());
  ASSERT_EQ(files.size(), 1u);
  const std::string file = dir.File(files[0]);
  ASSERT_EQ(std::remove(file.c_str()), 0);
  // A FIFO under the history file's name: opening it to read or to write would block without a
  // partner.
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);

  auto run = Probe(args, 20000);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_TRUE(Parse(run)["drives"][3]["incidents"].empty());
  // Both the read and the write of the history are refused with the path named, and the drive is
  // still reported as failed.
  EXPECT_NE(run.err.find("the failure history of drive 3 (FAILING ONE) cannot be read: " + file +
                         " is not a regular file"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("was not recorded in its history: " + file + " is not a regular file"),
            std::string::npos)
      << run.err;
}

// The machine of a user whose home is linked to another disk that has filled up, with a store
// that root made: everything that could go wrong with the state directory at once.
TEST(ProbeCommand, ChecksTheDrivesThroughALinkOnAFullDiskWithAStoreItMayNotWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small disk and changing users need root";
  test::TempDir dir;
  // 0755 lets the unprivileged user pass through the temporary directory to the link and the disk.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  // A 1 MiB disk mounted at "disk", so it can be filled.
  test::SmallDisk disk(dir.File("disk"), 1 << 20);
  if (!disk.problem().empty()) GTEST_SKIP() << disk.problem();
  const std::string state = dir.File("disk/state");
  ASSERT_EQ(mkdir(state.c_str(), 0700), 0);
  std::vector<std::string> args = {"--simulate", Fixture("drive-failing-at-start.json")};
  // Root's run leaves a store and a history; the history may be read by the user.
  auto first = Probe({args[0], args[1], "--state-dir", state});
  ASSERT_EQ(first.exitCode, 1) << first.err;
  ASSERT_EQ(first.err, "");
  for (const std::string& name : test::HistoryFiles(state))
    ASSERT_EQ(chmod((state + "/" + name).c_str(), 0644), 0);
  // The directory is handed to the unprivileged user, but the store file inside remains root's.
  ASSERT_EQ(chown(state.c_str(), test::NOBODY, test::NOBODY), 0);
  ASSERT_EQ(symlink(state.c_str(), dir.File("home").c_str()), 0);
  ASSERT_TRUE(disk.Fill());

  // `setpriv` runs the probe as uid and gid 65534 with no supplementary groups, through the link,
  // on the full disk.
  auto run =
      test::RunProcess({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                        DV_PROBE_PATH, args[0], args[1], "--state-dir", dir.File("home")},
                       {}, 20000);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  json doc = Parse(run);
  EXPECT_EQ(doc["drives"][3]["failed"], 1);
  EXPECT_EQ(doc["drives"][3]["incidents"].size(), 1u) << "the earlier history is read";
  // The store root left is named as not writable.
  EXPECT_NE(run.err.find("diskvigil-probe: " + state + "/registry.db"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("diskvigil-probe: the failure of drive 3 (FAILING ONE) found at "),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(" was not recorded in its history: "), std::string::npos) << run.err;
}

TEST(ProbeCommand, TraceRecordsEveryRequestOfTheStartUp) {
  test::TempDir dir;
  auto run = Probe({"--simulate", Fixture("healthy-drive-with-two-volumes.json"), "--state-dir",
                    dir.File("state"), "--trace", dir.File("trace.txt")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::ifstream trace(dir.File("trace.txt"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(trace, line);) lines.push_back(line);
  // Version, identify, three volume identifies, enable, status, status.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "drive:0 0x74080");
  EXPECT_EQ(lines[1].substr(0, 16), "drive:0 0x7C088 ");
  EXPECT_EQ(lines[2].substr(0, 18), "volume:C:\\ 0x7C088");
  EXPECT_EQ(lines[7].substr(0, 16), "drive:0 0x7C084 ");
}

TEST(ProbeCommand, HelpAndVersion) {
  auto help = Probe({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--simulate FILE"), std::string::npos);
  auto version = Probe({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // `rfind` at position 0 succeeds only if the output starts with the name.
  EXPECT_EQ(version.out.rfind("diskvigil-probe ", 0), 0u);
}

}  // namespace
}  // namespace dv

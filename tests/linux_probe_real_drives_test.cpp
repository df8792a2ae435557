// diskvigil-probe on real device nodes that cannot be monitored: the start-up message, exit code 3
// and, on stderr, the reason a user can act on.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <filesystem>

#include "engine/startup_messages.h"
#include "support/loop_device.h"
#include "support/run_process.h"
#include "support/sim_fixture.h"
#include "support/unprivileged.h"

namespace dv {
namespace {

TEST(ProbeOnRealDrives, SaysWhyNoDriveCanBeMonitored) {
  struct Case {
    const char* drives;
    const char* message;
    const char* reason;
  };
  const Case cases[] = {
      // Drive 0 cannot be opened at all: nothing else is tried.
      {"/dev/nonexistent-dv-disk,/dev/null", MESSAGE_NO_DRIVE_HANDLE,
       "/dev/nonexistent-dv-disk: no such device"},
      // It opens, but takes no ATA commands; the same for every position listed.
      {"/dev/null,/dev/zero", MESSAGE_NO_SMART_DRIVES,
       "/dev/null: not an ATA device: it takes no SCSI/ATA pass-through requests; /dev/zero: not "
       "an ATA device"},
  };
  for (const Case& c : cases) {
    test::TempDir state;
    test::ProcessResult run =
        test::RunProcess({DV_PROBE_PATH, "--drives", c.drives, "--state-dir", state.path()});
    EXPECT_EQ(run.exitCode, 3) << c.drives << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.drives << ": " << run.err;
    EXPECT_NE(run.err.find("diskvigil-probe: " + std::string(c.reason)), std::string::npos)
        << c.drives << ": " << run.err;
    nlohmann::json doc = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << run.out;
    EXPECT_EQ(doc["nothingToMonitor"], 1);
    EXPECT_EQ(doc["message"], c.message);
  }
}

TEST(ProbeOnRealDrives, AUserWithoutAWorkingHelperIsToldWhyNoDriveCanBeReached) {
  test::TempDir dir;
  test::LoopDevice loop(dir);
  if (loop.path().empty()) GTEST_SKIP() << loop.problem();
  ::chown(dir.path().c_str(), test::NOBODY, test::NOBODY);
  // The probe finds the helper built beside it, which has no capabilities.
  test::ProcessResult run =
      test::RunProcess({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                        DV_PROBE_PATH, "--drives", loop.path(), "--state-dir", dir.path()});
  EXPECT_EQ(run.exitCode, 3) << run.err;
  EXPECT_NE(run.err.find(MESSAGE_NO_DRIVE_HANDLE), std::string::npos) << run.err;
  std::string helper = std::filesystem::path(DV_PROBE_PATH).parent_path() / "diskvigil-ata";
  EXPECT_NE(run.err.find("diskvigil-probe: " + loop.path() +
                         ": permission refused and no working helper: " + helper +
                         " cannot stand in: it lacks CAP_SYS_RAWIO"),
            std::string::npos)
      << run.err;
  nlohmann::json doc = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << run.out;
  // The message is the start-up message alone; the reason is not part of it.
  EXPECT_EQ(doc["message"], MESSAGE_NO_DRIVE_HANDLE);
}

}  // namespace
}  // namespace dv

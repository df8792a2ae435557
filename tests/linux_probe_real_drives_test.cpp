// diskvigil-probe on real device nodes that cannot be monitored: the start-up message, exit code 3
// and, on stderr, the reason a user can act on.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/startup_messages.h"
#include "support/run_process.h"
#include "support/sim_fixture.h"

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

}  // namespace
}  // namespace dv

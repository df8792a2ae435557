// The status check: verdicts, the attribute fallback, what is recorded and in which order.
#include <gtest/gtest.h>

#include "engine/time_stamp.h"
#include "support/fixed_clock.h"
#include "support/sim_fixture.h"

namespace dv {
namespace {

// A drive at position 0 with the given S.M.A.R.T. answers, and a log of what the check hands out.
struct CheckRig {
  // Wraps the given S.M.A.R.T. object into a one-drive simulation at position 0. Each append is
  // logged as "append index size text". The bytes are taken as a C string, so the logged text ends
  // at the record's first NUL, which is the end of the time stamp.
  explicit CheckRig(const std::string& smart)
      : rig(R"({"drives": [{"index": 0, "smart": )" + smart + "}]}") {
    // With the fixed clock every stamp is the same, "9:05 10/23/98", so the expected event strings
    // can be written out in full.
    rig.table.clock = &clock;
    rig.table.hooks.appendFailureRecord = [this](int index, int size, const char* bytes) {
      events.push_back("append " + std::to_string(index) + " " + std::to_string(size) + " " +
                       bytes);
    };
  }
  // Installing the incident hook makes the table behave as if the history page were open. Without
  // it no "incident" event can appear, as the first half of
  // OpenHistoryPageIsToldBeforeTheRecordIsWritten shows.
  void OpenHistoryPage() {
    rig.table.hooks.addIncident = [this](int index, const char* stamp) {
      events.push_back("incident " + std::to_string(index) + " " + stamp);
    };
  }
  // Counts the commands the simulated platform logged; the tests use it to check how many
  // S.M.A.R.T. requests a check issued.
  std::size_t Requests() const { return rig.platform.RequestLog().size(); }

  test::SimRig rig;
  test::FixedClock clock;
  std::vector<std::string> events;
};

// Status "fails" sends the check down the attribute path. The extra text goes after the array's
// closing bracket, so it must begin with a comma, e.g. `, "readValuesFails": true`.
std::string Attributes(const std::string& entries, const std::string& extra = "") {
  return R"({"status": "fails", "attributes": [)" + entries + "]" + extra + "}";
}

// Hours and month and day drop their leading zero, minutes keep two digits, and the year keeps
// only two digits, so 2000 gives "00".
TEST(TimeStamp, FormatsHourWithoutLeadingZeroAndTheShortDate) {
  EXPECT_EQ(FormatTimeStamp({1998, 10, 23, 9, 5, 0}), "9:05 10/23/98");
  EXPECT_EQ(FormatTimeStamp({2026, 1, 2, 0, 0, 0}), "0:00 1/2/26");
  EXPECT_EQ(FormatTimeStamp({2000, 12, 31, 23, 59, 59}), "23:59 12/31/00");
}

// Only the second status answer decides. With "exceeded" then "good" the result is 0; with "good"
// then "fails" it is 1. Any second answer other than "good", even the non-string [1, 2], gives 1,
// sets driveFailed and appends exactly one record.
TEST(CheckDriveStatus, VerdictPathAsksTwiceAndRecordsAnythingButGood) {
  struct Case {
    const char* status;
    int expected;
    bool recorded;
  };
  const Case cases[] = {
      {R"(["good", "good"])", 0, false},    {R"(["good", "fails"])", 1, true},
      {R"(["good", "exceeded"])", 1, true}, {R"(["exceeded", "good"])", 0, false},
      {R"(["exceeded", [1, 2]])", 1, true},
  };
  // A fresh rig per case, so the failure flag and the event log never carry over between cases.
  for (const Case& c : cases) {
    CheckRig check(std::string(R"({"status": )") + c.status + "}");
    EXPECT_EQ(check.rig.table.CheckDriveStatus(0), c.expected) << c.status;
    EXPECT_EQ(check.Requests(), 3u) << c.status << ": enable, status, status";
    EXPECT_EQ(check.rig.table.driveFailed[0], c.recorded ? 1 : 0) << c.status;
    EXPECT_EQ(check.events.size(), c.recorded ? 1u : 0u) << c.status;
  }
}

// An entry counts only when its id, value and threshold are all non-zero and value <= threshold.
// Flags bit 0 set gives 1, clear gives 2. The last counting entry wins: entry 4 (flags 3) is
// followed by entry 11 (flags 2), so the result is 2.
TEST(CheckDriveStatus, AttributePathDecidesByTheLastEntryAtOrBelowItsThreshold) {
  struct Case {
    const char* what;
    std::string entries;
    int expected;
  };
  const Case cases[] = {
      {"pre-failure equal to threshold", R"({"id": 5, "flags": 1, "value": 100, "threshold": 100})",
       1},
      {"advisory below threshold", R"({"id": 9, "flags": 0, "value": 5, "threshold": 10})", 2},
      {"all above", R"({"id": 5, "flags": 1, "value": 101, "threshold": 100})", 0},
      {"id 0", R"({"id": 0, "flags": 1, "value": 5, "threshold": 10})", 0},
      {"value 0", R"({"id": 5, "flags": 1, "value": 0, "threshold": 10})", 0},
      {"threshold 0", R"({"id": 5, "flags": 1, "value": 5, "threshold": 0})", 0},
      {"pre-failure in entry 3, advisory in entry 10",
       R"({"id": 1, "value": 200, "threshold": 1}, {"id": 2, "value": 200, "threshold": 1},
          {"id": 3, "value": 200, "threshold": 1}, {"id": 4, "flags": 3, "value": 10, "threshold": 20},
          {"id": 5, "value": 200, "threshold": 1}, {"id": 6, "value": 200, "threshold": 1},
          {"id": 7, "value": 200, "threshold": 1}, {"id": 8, "value": 200, "threshold": 1},
          {"id": 9, "value": 200, "threshold": 1}, {"id": 10, "value": 200, "threshold": 1},
          {"id": 11, "flags": 2, "value": 10, "threshold": 20})",
       2},
      {"advisory then pre-failure", R"({"id": 1, "flags": 0, "value": 1, "threshold": 2},
          {"id": 2, "flags": 1, "value": 1, "threshold": 2})",
       1},
  };
  // Only verdict 1 sets the flag and appends; an advisory 2 records nothing.
  for (const Case& c : cases) {
    CheckRig check(Attributes(c.entries));
    EXPECT_EQ(check.rig.table.CheckDriveStatus(0), c.expected) << c.what;
    EXPECT_EQ(check.Requests(), 5u) << c.what << ": enable, status, values, values, thresholds";
    EXPECT_EQ(check.rig.table.driveFailed[0], c.expected == 1 ? 1 : 0) << c.what;
    EXPECT_EQ(check.events.size(), c.expected == 1 ? 1u : 0u) << c.what;
  }
}

// If enable fails, the check stops after its single request. If the value read fails, it stops
// after three requests (enable, status, values) with no verdict and no record.
TEST(CheckDriveStatus, NoVerdictWhenNothingCanBeRead) {
  CheckRig cannotEnable(R"({"enableFails": true})");
  EXPECT_EQ(cannotEnable.rig.table.CheckDriveStatus(0), -1);
  EXPECT_EQ(cannotEnable.Requests(), 1u);

  CheckRig noValues(Attributes(R"({"id": 5, "flags": 1, "value": 1, "threshold": 9})",
                               R"(, "readValuesFails": true)"));
  EXPECT_EQ(noValues.rig.table.CheckDriveStatus(0), -1);
  EXPECT_EQ(noValues.Requests(), 3u);
  EXPECT_TRUE(noValues.events.empty());
}

// The sector copies are shared by all drives: a read that fails during the evaluation must not
// let this drive be judged on another drive's data.
TEST(CheckDriveStatus, FailedReadDuringEvaluationGivesNoVerdictAndRecordsNothing) {
  // Drive 1's threshold of 1 would pass its value of 50, but drive 0's threshold of 60 would fail
  // it. A -1 therefore shows that drive 0's shared copies were not reused.
  const char* faults[] = {R"(, "readValuesFails": [false, true])",
                          R"(, "readThresholdsFails": true)"};
  for (const char* fault : faults) {
    test::SimRig rig(std::string(R"({"drives": [
        {"index": 0, "smart": {"status": "fails", "readThresholdsFails": false,
           "attributes": [{"id": 5, "flags": 1, "value": 50, "threshold": 60}]}},
        {"index": 1, "smart": {"status": "fails",
           "attributes": [{"id": 5, "flags": 1, "value": 50, "threshold": 1}])") +
                     fault + "}}]}");
    // Only drive 0's failure may append, so exactly one record is expected across both checks.
    int records = 0;
    rig.table.hooks.appendFailureRecord = [&](int, int, const char*) { ++records; };
    // Drive 0's sectors are in the shared copies; drive 1's failing read must not reuse them.
    EXPECT_EQ(rig.table.CheckDriveStatus(0), 1);
    EXPECT_EQ(rig.table.CheckDriveStatus(1), -1) << fault;
    EXPECT_EQ(rig.table.driveFailed[1], 0) << fault;
    EXPECT_EQ(records, 1) << fault;
  }
}

// The incident event must come before the append, and both carry the same stamp.
TEST(CheckDriveStatus, OpenHistoryPageIsToldBeforeTheRecordIsWritten) {
  CheckRig closed(R"({"status": ["good", "exceeded"]})");
  closed.rig.table.CheckDriveStatus(0);
  EXPECT_EQ(closed.events, (std::vector<std::string>{"append 0 255 9:05 10/23/98"}));

  CheckRig open(R"({"status": ["good", "exceeded"]})");
  open.OpenHistoryPage();
  open.rig.table.CheckDriveStatus(0);
  EXPECT_EQ(open.events,
            (std::vector<std::string>{"incident 0 9:05 10/23/98", "append 0 255 9:05 10/23/98"}));
}

// The second call returns 0, yet the flag set by the first call stays 1. Each failing call appends
// again, so two failing checks give two events.
TEST(CheckDriveStatus, EveryFailingCheckRecordsAgainAndTheFlagStays) {
  CheckRig check(R"({"status": ["exceeded", "exceeded", "good"]})");
  EXPECT_EQ(check.rig.table.CheckDriveStatus(0), 1);
  EXPECT_EQ(check.rig.table.CheckDriveStatus(0), 0);
  EXPECT_EQ(check.rig.table.driveFailed[0], 1) << "never cleared";
  CheckRig repeating(R"({"status": "exceeded"})");
  repeating.rig.table.CheckDriveStatus(0);
  repeating.rig.table.CheckDriveStatus(0);
  EXPECT_EQ(repeating.events.size(), 2u);
}

}  // namespace
}  // namespace dv

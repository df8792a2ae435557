// Sleeping disks across a day of periodic checks: a disk in standby or asleep is asked its power
// mode and nothing more, until its checks have been skipped for a day; the setting that wakes
// them; and the checks that always check (the start-up's and the manual test).
#include <gtest/gtest.h>

#include "monitor/sleeping_drives.h"
#include "support/fixed_clock.h"
#include "support/sim_fixture.h"

namespace dv {
namespace {

// What one hour's periodic check did, as the requests it sent tell: 's' skipped (CHECK POWER MODE
// only), 'c' checked after asking the power mode, 'C' checked without asking it.
char WhatTheCheckDid(const sim::SimPlatform& platform, const std::optional<int>& status) {
  const auto& log = platform.RequestLog();
  const std::size_t command = offsetof(SENDCMDINPARAMS, irDriveRegs.bCommandReg);
  const bool asked = !log.empty() && log.front().input.size() > command &&
                     log.front().input[command] == ATA_CHECK_POWER_MODE;
  if (!status) {
    EXPECT_EQ(log.size(), 1u) << "a skipped check sends exactly one request";
    EXPECT_TRUE(asked) << "and that is CHECK POWER MODE";
    return 's';
  }
  EXPECT_EQ(log.size(), asked ? 4u : 3u) << "enable and the status twice, after the power mode";
  return asked ? 'c' : 'C';
}

TEST(SleepingDrives, ADayOfHourlyChecksLeavesASleepingDiskAsleepForADayAtMost) {
  struct Case {
    const char* what;
    const char* powerMode;
    int wakeSleepingDrives;
    std::string expected;    // one letter per hour, from the first hour after the start-up
    int userAsksAtHour = 0;  // the hour the user chooses to check the drives now, if any
  };
  const Case cases[] = {
      {"active", R"("active")", 0, std::string(26, 'c')},
      {"idle", R"("idle")", 0, std::string(26, 'c')},
      // Skipped from the first hour on; 24 hours after the first skip it is checked anyway, and
      // the next run of skips begins.
      {"standby", R"("standby")", 0, std::string(24, 's') + "Cs"},
      {"asleep (CHECK POWER MODE fails)", R"("sleep")", 0, std::string(24, 's') + "Cs"},
      {"standby, set to be woken", R"("standby")", 1, std::string(26, 'C')},
      {"asleep, set to be woken", R"("sleep")", 1, std::string(26, 'C')},
      // A check in between starts the day afresh.
      {"spun up once", R"(["standby", "standby", "active", "standby"])", 0,
       "ssc" + std::string(23, 's')},
      // The user asks for a check: the disk is woken for it, and the day begins afresh.
      {"standby, checked when the user asks", R"("standby")", 0, "ssC" + std::string(23, 's'), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::SimRig rig(R"({"drives": [{"index": 0, "identify": {"cylinders": 100}, "smart": {},
                        "powerMode": )" +
                     std::string(c.powerMode) + "}]}");
    // Late on the last day of a month, so that the day crosses into the next month.
    auto at = [](int hour) -> platform::LocalTime {
      const int minutes = 20 * 60 + 30 + 60 * hour;  // from the start of 31 October
      const int day = minutes / (24 * 60);
      return {2026, day == 0 ? 10 : 11, day == 0 ? 31 : day, (minutes / 60) % 24, minutes % 60, 0};
    };
    test::FixedClock clock(at(0));
    rig.table.clock = &clock;
    rig.table.ProbeDrives();
    ASSERT_EQ(rig.table.startupStatus[0], STATUS_GOOD) << "the start-up checks a sleeping disk";
    Settings settings;
    settings.WakeSleepingDrives = c.wakeSleepingDrives;
    SleepingDrives sleeping(clock);
    std::string did;
    for (int hour = 1; hour <= 26; ++hour) {
      clock.Set(at(hour));
      rig.platform.ClearLogs();
      const std::optional<int> status =
          sleeping.Check(rig.table, 0, settings, hour == c.userAsksAtHour);
      if (status) {
        EXPECT_EQ(*status, STATUS_GOOD) << "hour " << hour;
      }
      did += WhatTheCheckDid(rig.platform, status);
    }
    EXPECT_EQ(did, c.expected);
    EXPECT_EQ(rig.table.driveFailed[0], 0);
  }
}

TEST(SleepingDrives, TheStartUpAndTheManualTestNeverAskThePowerMode) {
  test::SimRig rig(R"({"drives": [{"index": 0, "identify": {"cylinders": 100}, "smart": {},
                      "powerMode": "standby"}]})");
  rig.table.ProbeDrives();
  EXPECT_EQ(rig.table.startupStatus[0], STATUS_GOOD);
  rig.platform.ClearLogs();
  EXPECT_EQ(rig.table.CheckDriveStatus(0), STATUS_GOOD) << "the manual test's check";
  EXPECT_EQ(rig.platform.RequestLog().size(), 3u);
  EXPECT_EQ(rig.platform.Bay().drives[0]->powerMode.Answers().size(), 1u);
  // The mode was never consumed: the first periodic check is the first to ask it.
  rig.platform.ClearLogs();
  EXPECT_EQ(rig.table.CheckDriveStatusIfAwake(0), std::nullopt);
  EXPECT_EQ(rig.platform.RequestLog().size(), 1u);
}

TEST(SleepingDrives, ADriveThatCannotBeReachedIsNotTakenForASleepingOne) {
  // A position whose channel does not open has no power mode to tell: its check runs, and gives
  // no verdict, as it did before.
  test::SimRig rig(R"({"drives": [{"index": 0, "identify": {"cylinders": 100}, "smart": {}},
                      {"index": 1, "open": false}]})");
  rig.table.ProbeDrives();
  rig.platform.ClearLogs();
  EXPECT_EQ(rig.table.CheckDriveStatusIfAwake(1), STATUS_NO_VERDICT);
  EXPECT_TRUE(rig.platform.RequestLog().empty());
}

TEST(SleepingDrives, MinutesSinceTheEpochCountEveryDayOfTheCalendar) {
  EXPECT_EQ(MinutesSinceEpoch({1970, 1, 1, 0, 0, 0}), 0);
  EXPECT_EQ(MinutesSinceEpoch({1970, 1, 2, 0, 1, 0}), 24 * 60 + 1);
  // 2000 was a leap year, 1900 was not, 2100 will not be.
  EXPECT_EQ(MinutesSinceEpoch({2000, 3, 1, 0, 0, 0}) - MinutesSinceEpoch({2000, 2, 28, 0, 0, 0}),
            2 * 24 * 60);
  EXPECT_EQ(MinutesSinceEpoch({2100, 3, 1, 0, 0, 0}) - MinutesSinceEpoch({2100, 2, 28, 0, 0, 0}),
            24 * 60);
  EXPECT_EQ(MinutesSinceEpoch({2026, 1, 1, 0, 0, 0}) - MinutesSinceEpoch({2025, 12, 31, 23, 59, 0}),
            1);
}

}  // namespace
}  // namespace dv

// The failure notification policy: which reasons to warn show the warning under each rule, what
// the rules keep in the settings store across restarts, the guard against a second warning, and
// the warning's text.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "monitor/failure_warning.h"
#include "monitor/notification_policy.h"
#include "support/fixed_clock.h"
#include "support/sim_fixture.h"

namespace dv {
namespace {

using Failed = std::array<int32_t, DRIVE_COUNT>;
using platform::LocalTime;

// Records every warning shown; `whileOpen` stands for what arrives in the dialog's event loop.
class RecordingWarning : public FailureWarningDialog {
 public:
  // Records the text first, then fires `whileOpen` at most once. `std::exchange` empties the
  // callback before calling it, so a nested `Consider` that reached `Run` again would not run it a
  // second time.
  void Run(const std::string& text) override {
    shown.push_back(text);
    if (auto arrive = std::exchange(whileOpen, nullptr)) arrive();
  }
  std::vector<std::string> shown;
  std::function<void()> whileOpen;
};

// One run of the program on a state directory: its registry store, settings and policy.
struct Monitor {
  // Members are built in declaration order. `store` needs `registry`, `policy` needs `store`,
  // `settings` and `clock`, and `warning` needs `state` and `dialog`, so each is declared below
  // what it uses. Moving one above its dependency would hand it an object not yet constructed.
  Monitor(const std::string& stateDir, int32_t notify) : registry(stateDir), store(registry) {
    settings.Notify = notify;
  }
  std::string Stored(std::string_view name) const {
    return store.ReadValue(ConfigKey, name, SETTING_CAPACITY, "<none>");
  }

  platform::RegistryStore registry;
  SettingsStore store;
  Settings settings;
  MonitorState state;
  RecordingWarning dialog;
  test::FixedClock clock;
  NotificationPolicy policy{store, settings, clock};
  FailureWarningSink warning{state, dialog};

  // A reason to warn, as the monitor meets it: the rule decides, the warning shows a yes.
  void Consider(const Failed& failed) {
    // The policy decides before anything is shown. A call made while the dialog is open therefore
    // still reaches the policy and its records; only the sink decides whether a second dialog
    // appears.
    if (!policy.DecideToWarn(failed)) return;
    FailureNotice notice;
    notice.driveFailed = failed;
    warning.Deliver(notice);
  }
};

// One decision at one clock time. `warns` means exactly one new warning, `stored` lists values
// checked afterwards, and `restartBefore` replaces the whole Monitor before the step, so only what
// the store kept on disk survives into it.
struct Step {
  const char* what;
  LocalTime date;
  Failed failed;
  bool warns;
  std::map<std::string, std::string> stored = {};  // values expected after the step
  bool restartBefore = false;
};

// A rule run through its steps on one state directory. `storedBefore` is written into the store
// before the first step.
struct Scenario {
  const char* name;
  int32_t notify;
  std::map<std::string, std::string> storedBefore;  // left by an earlier run
  std::vector<Step> steps;
};

constexpr LocalTime DEC_12{2026, 12, 12, 9, 0, 0};
// 23:59 on the 12th and 00:01 on the 13th straddle midnight. This shows the day rule switches at
// the date change and not after 24 hours.
constexpr LocalTime DEC_12_LATE{2026, 12, 12, 23, 59, 0};
constexpr LocalTime DEC_13{2026, 12, 13, 0, 1, 0};
// The same day of the month as DEC_13, so the "same day of a later month" step warns only if the
// stored date tells months apart.
constexpr LocalTime JAN_13{2027, 1, 13, 10, 0, 0};
// One entry per drive position, nonzero for a failed drive. DRIVES_1_2 adds drive 2 to DRIVE_1,
// and ALL_DRIVES adds drives 0 and 3 to those.
constexpr Failed DRIVE_1{0, 1, 0, 0};
constexpr Failed DRIVES_1_2{0, 1, 1, 0};
constexpr Failed ALL_DRIVES{1, 1, 1, 1};

TEST(NotificationPolicy, EachRuleWarnsWhenItShould) {
  // Shared by every rule expected to warn on each call. The values 7 and -1 get these same
  // expectations, so they behave like NotifyEveryIncident.
  const std::vector<Step> everyTime = {
      {"first failure", DEC_12, DRIVE_1, true},
      {"same drive again", DEC_12, DRIVE_1, true},
      {"after a restart", DEC_12, DRIVE_1, true, {}, true},
  };
  // The stored day is written as year, month and day (20261212). A bare "12" left by an earlier
  // run is not taken for today: the step on the 12th still warns and rewrites it in full.
  const Scenario scenarios[] = {
      {"every incident", NotifyEveryIncident, {}, everyTime},
      {"unknown rule 7", 7, {}, everyTime},
      {"unknown rule -1", -1, {}, everyTime},
      {"once per day",
       NotifyOncePerDay,
       {},
       {
           {"first decision", DEC_12, DRIVE_1, true, {{"NotifyTime", "20261212"}}},
           {"later that day", DEC_12_LATE, DRIVES_1_2, false, {{"NotifyTime", "20261212"}}},
           {"that day after a restart", DEC_12_LATE, DRIVE_1, false, {}, true},
           {"next day", DEC_13, DRIVE_1, true, {{"NotifyTime", "20261213"}}},
           {"same day of a later month", JAN_13, DRIVE_1, true, {{"NotifyTime", "20270113"}}},
           {"again that day", JAN_13, DRIVE_1, false, {{"NotifyTime", "20270113"}}},
       }},
      {"once per day after a stored day of the month",
       NotifyOncePerDay,
       {{"NotifyTime", "12"}},
       {
           {"day number 12 on the 12th", DEC_12, DRIVE_1, true, {{"NotifyTime", "20261212"}}},
           {"again that day", DEC_12, DRIVE_1, false},
       }},
      {"once per device",
       NotifyOncePerDevice,
       {},
       {
           {"drive 1 fails",
            DEC_12,
            DRIVE_1,
            true,
            {{"NotifyDevice1", "0"}, {"NotifyDevice2", "<none>"}}},
           {"drive 1 again", DEC_12, DRIVE_1, false},
           {"drive 1 after a restart", DEC_13, DRIVE_1, false, {}, true},
           {"drive 2 fails later", DEC_13, DRIVES_1_2, true, {{"NotifyDevice2", "0"}}},
           {"drive 2 again", DEC_13, DRIVES_1_2, false},
           // Two drives new at once: one warning, and both are remembered.
           {"drives 0 and 3 together",
            JAN_13,
            ALL_DRIVES,
            true,
            {{"NotifyDevice0", "0"}, {"NotifyDevice3", "0"}},
            true},
           {"all again", JAN_13, ALL_DRIVES, false},
       }},
      {"once per device, drive marked by hand",
       NotifyOncePerDevice,
       {{"NotifyDevice1", "0"}},
       {{"drive 1 fails", DEC_12, DRIVE_1, false}}},
      {"at start-up",
       NotifyAtStartup,
       {},
       {
           {"failure found at start", DEC_12, DRIVE_1, true},
           {"later poll", DEC_12, DRIVES_1_2, false},
           {"another poll", DEC_13, DRIVES_1_2, false},
           {"next start", DEC_13, DRIVES_1_2, true, {}, true},
           {"poll after it", DEC_13, DRIVES_1_2, false},
       }},
  };

  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    // A fresh directory per scenario keeps one rule's records out of the next scenario's store.
    test::TempDir dir;
    // Held by pointer so a restart step can replace the Monitor and drop all its in-memory state,
    // while the directory and its store stay.
    auto monitor = std::make_unique<Monitor>(dir.path(), scenario.notify);
    for (const auto& [name, text] : scenario.storedBefore)
      monitor->store.WriteValue(ConfigKey, name, text);
    for (const Step& step : scenario.steps) {
      if (step.restartBefore) monitor = std::make_unique<Monitor>(dir.path(), scenario.notify);
      // Counting from the size before the step makes each step's expectation independent of
      // earlier warnings.
      const std::size_t before = monitor->dialog.shown.size();
      monitor->clock.Set(step.date);
      monitor->Consider(step.failed);
      EXPECT_EQ(monitor->dialog.shown.size() - before, step.warns ? 1u : 0u)
          << step.what << (step.warns ? ": expected a warning" : ": expected no warning");
      for (const auto& [name, text] : step.stored)
        EXPECT_EQ(monitor->Stored(name), text) << step.what << ": stored " << name;
      // Checked after every step: each warning that closes must leave the guard at zero, or later
      // warnings would be suppressed.
      EXPECT_EQ(monitor->state.warningOpen, 0) << step.what;
    }
  }
}

TEST(NotificationPolicy, EveryIncidentAndAtStartupStoreNothing) {
  test::TempDir dir;
  // Both rules run on the same directory. A once-per-day Monitor is then opened only to read the
  // store, and every notify value must still be absent.
  for (int32_t notify : {NotifyEveryIncident, NotifyAtStartup}) {
    Monitor monitor(dir.path(), notify);
    monitor.Consider(ALL_DRIVES);
  }
  Monitor monitor(dir.path(), NotifyOncePerDay);
  EXPECT_EQ(monitor.Stored("NotifyTime"), "<none>");
  for (const SettingValue& device : setting::NOTIFY_DEVICE)
    EXPECT_EQ(monitor.Stored(device.name), "<none>") << device.name;
}

// A reason to warn that arrives while the warning is open (a poll in the dialog's event loop)
// shows no second warning, now or later, but its rule still keeps its records.
TEST(NotificationPolicy, NestedCallWhileWarningIsOpenShowsNothingButStillRecords) {
  // `nestedFailed` is the array the nested call reports. `storedAfter` holds the records that call
  // must still leave: the once-per-day value carries the nested call's date, the 13th, and the
  // device rule gains drive 2.
  struct Case {
    const char* name;
    int32_t notify;
    Failed nestedFailed;
    std::map<std::string, std::string> storedAfter;
  };
  const Case cases[] = {
      {"every incident", NotifyEveryIncident, DRIVE_1, {}},
      {"once per day", NotifyOncePerDay, DRIVE_1, {{"NotifyTime", "20261213"}}},
      {"once per device",
       NotifyOncePerDevice,
       DRIVES_1_2,
       {{"NotifyDevice1", "0"}, {"NotifyDevice2", "0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    Monitor monitor(dir.path(), c.notify);
    monitor.clock.Set(DEC_12);
    // -1 stays only if the callback never ran. Inside `Run` the guard must read 1.
    int32_t openDuringNestedCall = -1;
    // Runs inside the first dialog's `Run`, while the guard is set. It moves the clock a day on so
    // a once-per-day record of the nested call shows as a different date.
    monitor.dialog.whileOpen = [&] {
      openDuringNestedCall = monitor.state.warningOpen;
      monitor.clock.Set(DEC_13);
      monitor.Consider(c.nestedFailed);
    };
    monitor.Consider(DRIVE_1);
    EXPECT_EQ(openDuringNestedCall, 1);
    EXPECT_EQ(monitor.dialog.shown.size(), 1u) << "the nested warning is dropped, not queued";
    EXPECT_EQ(monitor.state.warningOpen, 0) << "closing the warning clears the guard";
    for (const auto& [name, text] : c.storedAfter) EXPECT_EQ(monitor.Stored(name), text) << name;
  }
}

TEST(NotificationPolicy, GuardIsClearedWhenTheDialogEndsByAnException) {
  // A dialog whose `Run` throws. The exception must reach the caller, and the guard must still be
  // reset on the way out.
  struct Throwing : FailureWarningDialog {
    void Run(const std::string&) override { throw std::runtime_error("window system gone"); }
  } dialog;
  MonitorState state;
  EXPECT_THROW(ShowFailureWarning(state, dialog, DRIVE_1), std::runtime_error);
  EXPECT_EQ(state.warningOpen, 0) << "a stuck guard would suppress every later warning";
}

TEST(FailureWarning, TextNamesEveryFailedDriveOnTheSecondLine) {
  // The expected text is this sentence, a newline, then "Drive N" for each nonzero entry in
  // ascending order, joined by ", ".
  const std::string sentence =
      "The following S.M.A.R.T. capable device(s) have reported a negative health status: ";
  struct Case {
    Failed failed;
    const char* names;
  };
  const Case cases[] = {
      {{1, 0, 1, 0}, "Drive 0, Drive 2"},
      {{0, 0, 0, 1}, "Drive 3"},
      {{1, 1, 1, 1}, "Drive 0, Drive 1, Drive 2, Drive 3"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FailureWarningText(c.failed), sentence + "\n" + c.names) << c.names;

  // The warning lists every drive failed so far, not only the one that gave the reason.
  test::TempDir dir;
  // Every incident is used so this single call is sure to warn.
  Monitor monitor(dir.path(), NotifyEveryIncident);
  monitor.Consider({1, 0, 1, 0});
  ASSERT_EQ(monitor.dialog.shown.size(), 1u);
  EXPECT_EQ(monitor.dialog.shown[0], sentence + "\nDrive 0, Drive 2");
}

}  // namespace
}  // namespace dv

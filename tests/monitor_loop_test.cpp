// The monitor's run without a desktop: the start-up order, the poll's cadence and choice of
// drives, when the warnings are reconsidered, the blink and the quit question.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "monitor/monitor_loop.h"
#include "support/store_fixture.h"

namespace dv {
namespace {

// Records what the run asks of the desktop, in order, and each decision to warn it hands on.
class RecordingActions : public FrameActions, public FailureSink {
 public:
  void ShowDisclaimer() override { Note("disclaimer"); }
  void ShowCapacitySplash() override { Note("splash"); }
  void AddIcon() override { Note("icon"); }
  void BlinkIcon() override { Note("blink"); }
  void RemoveIcon() override { Note("remove icon"); }
  void StartTimers() override { Note("timers"); }
  // Whether the 250 ms tick runs; not an event of its own, since it is asked after every change.
  void SetBlinkTicking(bool on) override { blinkTicking = on; }
  // Every reason to warn reaches it: the rule is "every incident" unless a test stores another.
  void Deliver(const FailureNotice&) override { Note("policy"); }
  void CheckCapacity(int index) override { Note("capacity " + std::to_string(index)); }
  bool AskQuitQuestion() override {
    Note("quit?");
    if (whileAsking) whileAsking();
    return answerOk;
  }
  void EndMonitor() override { Note("end"); }

  void Note(const std::string& event) {
    events.push_back(event);
    if (observe) observe(event);
  }

  std::vector<std::string> events;
  bool blinkTicking = false;
  bool answerOk = false;
  std::function<void()> whileAsking;
  std::function<void(const std::string&)> observe;
};

std::string Drive(int index, const std::string& extra) {
  return R"({"index": )" + std::to_string(index) + R"(, "identify": {"model": "M)" +
         std::to_string(index) + R"(", "serial": "S", "cylinders": 100})" + extra + "}";
}
const std::string kHealthy = R"(, "smart": {})";

// A bay after its start-up probe, with the stores of a fresh state directory and a run on them.
struct LoopRig {
  explicit LoopRig(const std::vector<std::string>& drives,
                   const std::vector<std::pair<std::string, std::string>>& stored = {},
                   const std::string& distributorFile = {})
      : stores(dir.path(), Bay(drives)),
        distributorPath(WriteDistributorFile(dir, distributorFile)) {
    for (const auto& [name, text] : stored) stores.settings.WriteValue(ConfigKey, name, text);
    loop.AddFailureSink(actions);
    CDriveTable& table = stores.rig.table;
    table.hooks.appendFailureRecord = [this](int index, int size, const char* bytes) {
      stores.history.AppendFailureRecord(index, static_cast<std::size_t>(size), bytes);
    };
    table.ProbeDrives();
  }
  // The file beside the executable, when the test gives one.
  static std::string WriteDistributorFile(const test::TempDir& dir, const std::string& content) {
    if (content.empty()) return {};
    std::ofstream(dir.File("diskvigil.cfg"), std::ios::binary) << content;
    return dir.File("diskvigil.cfg");
  }
  static std::string Bay(const std::vector<std::string>& drives) {
    std::string json = R"({"drives": [)";
    for (std::size_t i = 0; i < drives.size(); ++i) json += (i ? "," : "") + drives[i];
    return json + "]}";
  }

  // Runs the start-up and forgets what it did, so that a test sees only the ticks.
  void StartQuietly() {
    loop.OnCreate();
    actions.events.clear();
    stores.rig.platform.ClearLogs();
  }
  // How many status checks each drive has had since the logs were cleared.
  std::vector<int> Checks() const {
    std::vector<int> checks(DRIVE_COUNT);
    for (const auto& request : stores.rig.platform.RequestLog()) {
      const std::size_t features = offsetof(SENDCMDINPARAMS, irDriveRegs.bFeaturesReg);
      if (request.target.rfind("drive:", 0) == 0 && request.input.size() > features &&
          request.input[features] == SMART_ENABLE_OPERATIONS)
        ++checks[std::stoi(request.target.substr(6))];
    }
    return checks;
  }

  test::TempDir dir;
  test::StoreRig stores;
  std::string distributorPath;
  MonitorState state;
  RecordingActions actions;
  MonitorLoop loop{stores.rig.table, stores.settings, stores.history, state,
                   actions,          distributorPath};
};

TEST(MonitorStartup, RunsItsStepsInOrder) {
  // Drive 0 healthy, drive 1 present without S.M.A.R.T., drive 3 failing at the probe.
  LoopRig rig({Drive(0, kHealthy), Drive(1, ""),
               Drive(3, R"(, "smart": {"status": ["good", "exceeded"]})")},
              {{"Hours", "3"}}, "ST\r\nDisk Barn\r\n555-0100\r\nweb\r\n0\r\n70\r\n");
  rig.actions.observe = [&rig](const std::string& event) {
    // What each step finds already done tells the order of the steps the desktop cannot see.
    if (event == "disclaimer") {
      EXPECT_EQ(rig.state.aboutLogoLetter, 'S') << "the distributor bytes come first";
    } else if (event == "splash") {
      EXPECT_EQ(rig.loop.settings.Hours, 0) << "the settings load after the splash";
    } else if (event == "icon") {
      EXPECT_EQ(rig.loop.settings.Hours, 3) << "the settings load before the icon";
    } else if (event == "policy") {
      EXPECT_EQ(test::HistoryFiles(rig.dir.path()).size(), 3u) << "history files come first";
    }
  };
  rig.state.sheetOpenCount = 5;
  rig.state.warningOpen = 1;

  EXPECT_EQ(rig.loop.OnCreate(), 0);

  const std::vector<std::string> expected = {
      "disclaimer", "splash", "icon", "timers", "policy", "capacity 0", "capacity 1", "capacity 3"};
  EXPECT_EQ(rig.actions.events, expected);
  EXPECT_EQ(rig.state.aboutCourtesyFlag, 'T');
  EXPECT_EQ(rig.state.anyFailure, 1);
  EXPECT_EQ(rig.state.warningOpen, 0);
  EXPECT_EQ(rig.loop.creditsOpen, 0);
  EXPECT_EQ(rig.state.sheetOpenCount, 0);
  EXPECT_EQ(rig.loop.settings.CapWarnDrivePercent, 70) << "the distributor's threshold";
  EXPECT_EQ(rig.loop.settings.CapWarnPartitionPercent, 70);
  EXPECT_EQ(rig.loop.minutesSinceCheck, 0u);
}

TEST(MonitorStartup, ShowsTheDisclaimerWhileTheStoredFlagReadsNonZero) {
  const struct {
    const char* stored;  // nullptr: nothing stored
    bool shown;
  } cases[] = {{nullptr, true}, {"1", true}, {"2", true}, {"0", false}, {"no", false}};
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, std::string>> stored;
    if (c.stored) stored.push_back({"ShowDisclaimer", c.stored});
    LoopRig rig({Drive(0, kHealthy)}, stored);
    rig.loop.OnCreate();
    ASSERT_FALSE(rig.actions.events.empty());
    EXPECT_EQ(rig.actions.events.front() == "disclaimer", c.shown)
        << (c.stored ? c.stored : "nothing stored");
    EXPECT_EQ(rig.actions.events.front() == "splash", !c.shown) << "the splash shows every time";
    EXPECT_EQ(rig.state.anyFailure, 0);
  }
}

TEST(MonitorPoll, ComesOncePerPeriodCountedInWholeMinutes) {
  const struct {
    const char* hours;
    const char* minutes;
    int ticks;
    std::vector<int> pollTicks;
  } cases[] = {
      {"1", "0", 130, {60, 120}},  // the defaults: an hour after start, then hourly
      {"0", "0", 3, {1, 2, 3}},    // no period: every tick
      {"0", "5", 16, {5, 10, 15}},
      {"1", "-30", 61, {30, 60}},
      {"-1", "0", 500, {}},  // a negative period, compared unsigned, never ends
      // 71582788 × 60 + 16 is 2^32: the unsigned sum wraps to a period of 0.
      {"71582788", "16", 2, {1, 2}},
  };
  for (const auto& c : cases) {
    LoopRig rig({Drive(0, kHealthy)}, {{"Hours", c.hours}, {"Minutes", c.minutes}});
    rig.StartQuietly();
    std::vector<int> polled;
    for (int tick = 1; tick <= c.ticks; ++tick) {
      rig.loop.OnTimer(TIMER_POLL);
      if (rig.Checks()[0] != 0) polled.push_back(tick);
      rig.stores.rig.platform.ClearLogs();
    }
    EXPECT_EQ(polled, c.pollTicks) << c.hours << " h " << c.minutes << " min";
    EXPECT_EQ(rig.loop.minutesSinceCheck,
              static_cast<uint32_t>(c.pollTicks.empty() ? c.ticks : c.ticks - c.pollTicks.back()))
        << c.hours << " h " << c.minutes << " min: the count starts again after each poll";
  }
}

TEST(MonitorPoll, ChecksOnlyTickedSmartAtaDrivesButMeasuresEachPolledOne) {
  LoopRig rig(
      {Drive(0, kHealthy), Drive(1, kHealthy), Drive(2, R"(, "type": "atapi")"), Drive(3, "")},
      {{"Hours", "0"}, {"Minutes", "0"}, {"TestDrive1", "0"}});
  rig.loop.OnCreate();
  EXPECT_EQ(rig.actions.events.back(), "capacity 3") << "every present drive at start-up";
  rig.actions.events.clear();
  rig.stores.rig.platform.ClearLogs();

  for (int tick = 0; tick < 3; ++tick) rig.loop.OnTimer(TIMER_POLL);

  EXPECT_EQ(rig.Checks(), (std::vector<int>{3, 0, 0, 0}))
      << "unticked drive 1, ATAPI drive 2 and drive 3 without S.M.A.R.T. are never checked";
  EXPECT_EQ(rig.actions.events,
            (std::vector<std::string>{"capacity 0", "capacity 0", "capacity 0"}));
}

TEST(MonitorPoll, ReconsidersTheWarningsAfterAnyResultButGoodOnceAFailureIsKnown) {
  // Drive 0's answers to the check of the poll: good; an advisory attribute (2); no verdict (-1),
  // its values unreadable once the probe's check has read them twice; a failure (1). Drive 3,
  // unticked, fails at the probe where a failure is to be known before.
  const std::string advisory =
      R"(, "smart": {"status": "fails", "attributes": [{"id": 9, "value": 5, "threshold": 10}]})";
  const std::string noVerdict =
      R"(, "smart": {"status": "fails", "readValuesFails": [false, false, true]})";
  const struct {
    const char* what;
    std::string drive0;
    bool failureKnown;
    bool policy;
  } cases[] = {
      {"good", kHealthy, true, false},
      {"advisory", advisory, false, false},
      {"advisory", advisory, true, true},
      {"no verdict", noVerdict, false, false},
      {"no verdict", noVerdict, true, true},
      {"failure", R"(, "smart": {"status": ["good", "good", "good", "exceeded"]})", false, true},
      // A sleeping disk's skipped check has no result at all, not even "no verdict".
      {"asleep", R"(, "smart": {}, "powerMode": "sleep")", true, false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> drives = {Drive(0, c.drive0)};
    if (c.failureKnown)
      drives.push_back(Drive(3, R"(, "smart": {"status": ["good", "exceeded"]})"));
    LoopRig rig(drives, {{"Hours", "0"}, {"Minutes", "0"}, {"TestDrive3", "0"}});
    rig.StartQuietly();
    rig.loop.OnTimer(TIMER_POLL);
    const std::vector<std::string> expected = c.policy
                                                  ? std::vector<std::string>{"policy", "capacity 0"}
                                                  : std::vector<std::string>{"capacity 0"};
    EXPECT_EQ(rig.actions.events, expected)
        << c.what << (c.failureKnown ? " after a failure" : " with no failure known");
  }
}

TEST(MonitorBlink, SwapsThePictureWhileAFailureIsKnownAndTheSheetIsClosed) {
  const struct {
    int anyFailure;
    int sheetIsOpen;
    bool blinks;
  } cases[] = {{0, 0, false}, {1, 0, true}, {1, 1, false}};
  for (const auto& c : cases) {
    LoopRig rig({Drive(0, kHealthy)});
    rig.StartQuietly();
    rig.state.anyFailure = c.anyFailure;
    rig.state.sheetIsOpen = c.sheetIsOpen;
    rig.loop.OnTimer(TIMER_BLINK);
    rig.loop.OnTimer(TIMER_BLINK);
    const std::vector<std::string> expected =
        c.blinks ? std::vector<std::string>{"blink", "blink"} : std::vector<std::string>{};
    EXPECT_EQ(rig.actions.events, expected)
        << "failure " << c.anyFailure << ", sheet open " << c.sheetIsOpen;
  }
}

TEST(MonitorBlink, TheQuarterSecondTickRunsOnlyWhileItHasWorkToDo) {
  LoopRig rig({Drive(0, R"(, "smart": {"status": ["good", "good", "good", "exceeded"]})")},
              {{"Hours", "0"}, {"Minutes", "0"}});
  rig.StartQuietly();
  EXPECT_FALSE(rig.actions.blinkTicking) << "idle: only the one-minute tick runs";

  rig.state.quitRequested = 1;
  rig.loop.UpdateBlinkTicking();
  EXPECT_TRUE(rig.actions.blinkTicking) << "a quit question is due";
  rig.loop.OnTimer(TIMER_BLINK);
  EXPECT_FALSE(rig.actions.blinkTicking) << "Cancel: nothing left to do";

  rig.loop.OnTimer(TIMER_POLL);
  ASSERT_EQ(rig.state.anyFailure, 1);
  EXPECT_TRUE(rig.actions.blinkTicking) << "the poll found a failure: the icon blinks";
  rig.state.sheetIsOpen = 1;
  rig.loop.UpdateBlinkTicking();
  EXPECT_FALSE(rig.actions.blinkTicking) << "the icon keeps its picture while the window is open";
  rig.state.sheetIsOpen = 0;
  rig.loop.UpdateBlinkTicking();
  EXPECT_TRUE(rig.actions.blinkTicking);
}

TEST(MonitorQuit, FromTheMenuAskedAtOnceAndNeverTwiceAtATime) {
  LoopRig rig({Drive(0, kHealthy)});
  rig.StartQuietly();
  rig.state.sheetIsOpen = 1;
  rig.state.sheetOpenCount = 1;
  rig.actions.whileAsking = [&rig] {
    // Chosen again from the menu, and a close box's request ticking in, while it shows.
    rig.loop.AskToQuit();
    rig.state.quitRequested = 1;
    rig.loop.OnTimer(TIMER_BLINK);
  };
  rig.loop.AskToQuit();
  EXPECT_EQ(rig.actions.events, std::vector<std::string>{"quit?"});
  EXPECT_FALSE(rig.loop.ended());
  EXPECT_EQ(rig.state.sheetOpenCount, 1) << "Cancel leaves the open window counted as open";

  rig.actions.whileAsking = nullptr;
  rig.actions.answerOk = true;
  rig.loop.AskToQuit();
  EXPECT_EQ(rig.actions.events, (std::vector<std::string>{"quit?", "quit?", "remove icon", "end"}));
  EXPECT_TRUE(rig.loop.ended());
}

TEST(MonitorQuit, CancelKeepsMonitoringAndAsksAgainOnTheNextRequest) {
  LoopRig rig({Drive(0, kHealthy)}, {{"Hours", "0"}, {"Minutes", "0"}});
  rig.StartQuietly();
  rig.state.sheetOpenCount = 1;
  rig.state.quitRequested = 1;
  rig.actions.whileAsking = [&rig] {
    // The blink timer goes on ticking while the question is showing.
    for (int i = 0; i < 3; ++i) rig.loop.OnTimer(TIMER_BLINK);
  };
  rig.loop.OnTimer(TIMER_BLINK);
  EXPECT_EQ(rig.actions.events, std::vector<std::string>{"quit?"}) << "asked once per request";
  EXPECT_EQ(rig.state.quitRequested, 0);
  EXPECT_EQ(rig.state.sheetOpenCount, 0) << "a click on the icon opens the sheet again";
  EXPECT_FALSE(rig.loop.ended());

  rig.loop.OnTimer(TIMER_POLL);
  EXPECT_EQ(rig.Checks()[0], 1) << "still polling after Cancel";
  rig.state.quitRequested = 1;
  rig.loop.OnTimer(TIMER_BLINK);
  EXPECT_EQ(rig.actions.events, (std::vector<std::string>{"quit?", "capacity 0", "quit?"}));
}

TEST(MonitorQuit, OkRemovesTheIconThenEndsAndNothingRunsAfterwards) {
  LoopRig rig({Drive(0, kHealthy)}, {{"Hours", "0"}, {"Minutes", "0"}});
  rig.StartQuietly();
  rig.state.anyFailure = 1;
  rig.state.quitRequested = 1;
  rig.actions.answerOk = true;
  rig.loop.OnTimer(TIMER_BLINK);
  EXPECT_EQ(rig.actions.events, (std::vector<std::string>{"blink", "quit?", "remove icon", "end"}));
  EXPECT_TRUE(rig.loop.ended());

  rig.actions.events.clear();
  rig.loop.OnTimer(TIMER_BLINK);
  rig.loop.OnTimer(TIMER_POLL);
  EXPECT_TRUE(rig.actions.events.empty());
  EXPECT_EQ(rig.Checks()[0], 0);
}

TEST(MonitorQuit, AnsweredOkInsideAPollsWarningStopsThatPoll) {
  LoopRig rig({Drive(0, R"(, "smart": {"status": ["good", "good", "good", "exceeded"]})"),
               Drive(1, kHealthy)},
              {{"Hours", "0"}, {"Minutes", "0"}});
  rig.StartQuietly();
  rig.actions.answerOk = true;
  rig.actions.observe = [&rig](const std::string& event) {
    // The user closes the sheet and confirms the question while the warning is showing.
    if (event != "policy") return;
    rig.state.quitRequested = 1;
    rig.loop.OnTimer(TIMER_BLINK);
  };
  rig.loop.OnTimer(TIMER_POLL);
  EXPECT_EQ(rig.actions.events,
            (std::vector<std::string>{"policy", "blink", "quit?", "remove icon", "end"}));
  EXPECT_EQ(rig.Checks(), (std::vector<int>{1, 0, 0, 0})) << "no drive is checked after the end";
}

}  // namespace
}  // namespace dv

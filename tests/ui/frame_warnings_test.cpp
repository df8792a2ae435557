// The frame's start-up dialogs and failure warnings on a simulated bay, end to end: which
// dialogs the start-up shows, and the notification rules as the user meets them through starts,
// polls, restarts and a warning that is still open when the next poll comes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/capacity_splash_dlg.h"
#include "desktop/disclaimer_dlg.h"
#include "desktop/failure_warning_dlg.h"
#include "desktop/main_frame.h"
#include "settings/settings.h"
#include "support/bay_session.h"
#include "support/dialog_answerer.h"
#include "support/fixed_clock.h"
#include "ui/dialog_units.h"

namespace dv {
namespace {

using platform::LocalTime;

// Drive 0 fails from the start; drive 2 passes the start-up check and the first poll (each check
// asks for the status twice), then fails.
constexpr const char* kBay = R"({"drives": [
  {"index": 0, "identify": {"model": "ZERO", "serial": "0", "cylinders": 100},
   "smart": {"status": ["exceeded"]}},
  {"index": 2, "identify": {"model": "TWO", "serial": "2", "cylinders": 100},
   "smart": {"status": ["good", "good", "good", "good", "exceeded"]}}]})";

const std::string kSentence =
    "The following S.M.A.R.T. capable device(s) have reported a negative health status: ";

// One run of the program on the bay: its session, state and frame, with whatever the user
// answers. Warnings are recorded and answered OK; the splash is clicked away.
struct ProgramRun {
  ProgramRun(const test::TempDir& dir, const test::FixedClock& clock,
             const std::map<std::string, std::string>& stored)
      : session(test::OpenBay(dir, kBay)) {
    for (const auto& [name, text] : stored) session->settings().WriteValue(ConfigKey, name, text);
    frame = std::make_unique<CMainFrame>(*session, state, std::string(), clock);
  }
  std::string Stored(std::string_view name) const {
    return session->settings().ReadValue(ConfigKey, name, SETTING_CAPACITY, "<none>");
  }

  std::unique_ptr<EngineSession> session;
  MonitorState state;
  std::unique_ptr<CMainFrame> frame;
};

struct Answers {
  std::vector<QString> dialogs;       // class names, in order
  std::vector<std::string> warnings;  // the texts of the failure warnings
  std::function<void()> whileWarningOpen;
  test::DialogAnswerer answerer{[this](QDialog* shown) {
    if (auto* warning = qobject_cast<CFailureWarningDlg*>(shown)) {
      warnings.push_back(warning->messageEdit->toPlainText().toStdString());
      if (auto arrive = std::exchange(whileWarningOpen, nullptr)) arrive();
    }
    shown->done(1);
  }};
};

constexpr LocalTime DEC_12{2026, 12, 12, 9, 0, 0};
constexpr LocalTime DEC_13{2026, 12, 13, 9, 0, 0};
constexpr LocalTime JAN_13{2027, 1, 13, 9, 0, 0};

TEST(FrameStartup, ShowsTheDisclaimerUnlessItsStoredTextReadsZeroAndTheSplashAlways) {
  const struct {
    const char* stored;  // "ShowDisclaimer", or null for nothing stored
    bool disclaimer;
  } cases[] = {{nullptr, true}, {"1", true}, {"2", true}, {"0", false}, {"off", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "nothing stored");
    test::TempDir dir;
    test::FixedClock clock;
    std::map<std::string, std::string> stored;
    if (c.stored) stored["ShowDisclaimer"] = c.stored;
    ProgramRun run(dir, clock, stored);
    Answers answers;
    run.frame->OnCreate();
    std::vector<QString> expected = {"dv::CDisclaimerDlg", "dv::CCapacitySplashDlg",
                                     "dv::CFailureWarningDlg"};
    if (!c.disclaimer) expected.erase(expected.begin());
    EXPECT_EQ(answers.answerer.seen, expected);
  }
}

// Each step is a start of the program (a restart when it is not the first) or a one-minute tick
// with a polling period of 0, so that every tick polls both drives.
struct Step {
  const char* what;
  bool start;
  LocalTime date;
  std::vector<std::string> warned;  // the drive lists of the warnings shown
  std::map<std::string, std::string> stored = {};
};

TEST(FrameWarnings, EachRuleWarnsThroughStartsPollsAndRestarts) {
  const std::string zero = "Drive 0", both = "Drive 0, Drive 2";
  const struct {
    const char* name;
    const char* notify;
    std::vector<Step> steps;
  } scenarios[] = {
      {"every incident",
       "0",
       {{"start", true, DEC_12, {zero}},
        {"poll", false, DEC_12, {zero}},
        // The warning after drive 0's check comes before drive 2 is checked.
        {"poll, drive 2 fails too", false, DEC_12, {zero, both}}}},
      {"once per day",
       "1",
       {{"start", true, DEC_12, {zero}, {{"NotifyTime", "20261212"}}},
        {"poll that day", false, DEC_12, {}},
        {"restart that day", true, DEC_12, {}},
        {"poll next day", false, DEC_13, {zero}, {{"NotifyTime", "20261213"}}},
        {"a month later, same day of the month", false, JAN_13, {zero}},
        {"poll that day", false, JAN_13, {}, {{"NotifyTime", "20270113"}}}}},
      {"once per device",
       "2",
       {{"start", true, DEC_12, {zero}, {{"NotifyDevice0", "0"}, {"NotifyDevice2", "<none>"}}},
        {"poll", false, DEC_12, {}},
        {"restart", true, DEC_13, {}},
        {"poll", false, DEC_13, {}},
        {"poll, drive 2 fails", false, DEC_13, {both}, {{"NotifyDevice2", "0"}}},
        {"poll", false, DEC_13, {}},
        {"restart", true, JAN_13, {}}}},
      {"at start-up",
       "3",
       {{"start", true, DEC_12, {zero}},
        {"poll", false, DEC_12, {}},
        {"poll, drive 2 fails", false, DEC_12, {}},
        {"restart", true, DEC_13, {zero}},
        {"poll", false, DEC_13, {}}}},
  };
  for (const auto& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    test::TempDir dir;
    test::FixedClock clock;
    std::unique_ptr<ProgramRun> run;
    for (const Step& step : scenario.steps) {
      SCOPED_TRACE(step.what);
      clock.Set(step.date);
      Answers answers;
      if (step.start) {
        run.reset();
        run = std::make_unique<ProgramRun>(
            dir, clock,
            std::map<std::string, std::string>{{"ShowDisclaimer", "0"},
                                               {"Notify", scenario.notify},
                                               {"Hours", "0"},
                                               {"Minutes", "0"}});
        run->frame->OnCreate();
      } else {
        run->frame->OnTimer(TIMER_POLL);
      }
      std::vector<std::string> expected;
      for (const std::string& names : step.warned) expected.push_back(kSentence + "\n" + names);
      EXPECT_EQ(answers.warnings, expected);
      for (const auto& [name, text] : step.stored) EXPECT_EQ(run->Stored(name), text) << name;
      EXPECT_EQ(run->state.warningOpen, 0);
    }
  }
}

// The Configure page changes the rule in the running monitor; the next decision follows it.
TEST(FrameWarnings, TheRuleChosenWhileRunningGovernsTheNextDecision) {
  test::TempDir dir;
  test::FixedClock clock(DEC_12);
  ProgramRun run(dir, clock, {{"ShowDisclaimer", "0"}, {"Hours", "0"}, {"Minutes", "0"}});
  Answers answers;
  run.frame->OnCreate();
  run.frame->loop().settings.Notify = NotifyOncePerDay;
  run.frame->OnTimer(TIMER_POLL);
  run.frame->OnTimer(TIMER_POLL);
  EXPECT_EQ(answers.warnings.size(), 2u) << "at start-up, then the first decision of the day";
}

// A poll that comes while the warning is still open (from the warning's own event loop) shows
// no second warning, but its rule still stores what it stores.
TEST(FrameWarnings, APollWhileTheWarningIsOpenShowsNothingButStillStores) {
  const struct {
    const char* name;
    const char* notify;
    int nestedPolls;
    std::map<std::string, std::string> storedAfter;
  } cases[] = {
      {"every incident", "0", 2, {}},
      {"once per day", "1", 1, {{"NotifyTime", "20261213"}}},
      {"once per device", "2", 2, {{"NotifyDevice2", "0"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::FixedClock clock(DEC_12);
    ProgramRun run(
        dir, clock,
        {{"ShowDisclaimer", "0"}, {"Notify", c.notify}, {"Hours", "0"}, {"Minutes", "0"}});
    Answers answers;
    int32_t openDuringPoll = -1;
    answers.whileWarningOpen = [&] {
      openDuringPoll = run.state.warningOpen;
      clock.Set(DEC_13);
      for (int i = 0; i < c.nestedPolls; ++i) run.frame->OnTimer(TIMER_POLL);
    };
    run.frame->OnCreate();
    EXPECT_EQ(openDuringPoll, 1);
    EXPECT_EQ(answers.warnings.size(), 1u) << "the nested warning is dropped, not queued";
    EXPECT_EQ(run.state.warningOpen, 0);
    for (const auto& [name, text] : c.storedAfter) EXPECT_EQ(run.Stored(name), text) << name;
  }
}

TEST(FailureWarningDlg, NamesTheFailedDrivesUnderItsSentenceInFrontWithItsBanner) {
  test::TempDir dir;
  test::FixedClock clock(DEC_12);
  ProgramRun run(dir, clock, {{"ShowDisclaimer", "0"}});
  run.session->table().driveFailed = {1, 0, 1, 0};
  QString title, text;
  bool active = false, readOnly = false;
  QImage shot;
  QRect banner;
  test::DialogAnswerer answerer([&](QDialog* shown) {
    auto* warning = qobject_cast<CFailureWarningDlg*>(shown);
    if (warning) {
      title = warning->windowTitle();
      text = warning->messageEdit->toPlainText();
      readOnly = warning->messageEdit->isReadOnly();
      active = QApplication::activeWindow() == warning;
      shot = warning->grab().toImage();
      const QPoint centre = MapDialogRect(*warning, 155, 60, 1, 1).topLeft();
      banner = QRect(centre - QPoint(467 / 2, 59 / 2), QSize(467, 59));
    }
    shown->done(1);
  });
  run.frame->ShowFailureWarning();
  EXPECT_EQ(title, "WARNING!");
  EXPECT_EQ(text.toStdString(), kSentence + "\nDrive 0, Drive 2");
  EXPECT_TRUE(readOnly);
  EXPECT_TRUE(active) << "brought to the front";
  // The banner's own pixels where it is not magenta, centred on (155, 60) in dialog units.
  const QImage picture = QImage(":/bitmaps/178.png").convertToFormat(QImage::Format_ARGB32);
  ASSERT_FALSE(shot.isNull());
  int matched = 0, opaque = 0;
  for (int y = 0; y < picture.height(); y += 3)
    for (int x = 0; x < picture.width(); x += 3) {
      if ((picture.pixel(x, y) & 0xFFFFFF) == 0xFF00FF) continue;
      ++opaque;
      if (shot.pixel(banner.left() + x, banner.top() + y) == picture.pixel(x, y)) ++matched;
    }
  EXPECT_GT(opaque, 100);
  EXPECT_EQ(matched, opaque);
  EXPECT_EQ(run.state.warningOpen, 0);
}

}  // namespace
}  // namespace dv

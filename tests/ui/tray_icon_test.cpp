// The notification-area icon: its pictures and mask, how mouse actions reach the frame, what a
// click opens in each state, the blink, and a desktop without a notification area.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>

#include "desktop/main_frame.h"
#include "desktop/tray_icon.h"
#include "support/bay_session.h"
#include "support/dialog_answerer.h"
#include "support/modal_answerer.h"
#include "ui/info_sheet_globals.h"
#include "ui/ps_diskvigil.h"
#include "ui/status_page.h"

namespace dv {
namespace {

// The mask holds two bytes per row of 16 columns, so 16 rows make 32 bytes. The alpha check below
// ties the set bits, 0x80 in the first byte and 0x03 in the second, to columns 0, 14 and 15. Both
// tray pictures must then be fully opaque everywhere else.
TEST(TrayPictures, ColumnsZeroFourteenAndFifteenAreSeeThroughOnEveryRow) {
  const TrayMask mask = SharedTrayMask();
  for (std::size_t row = 0; row < 16; ++row) {
    EXPECT_EQ(mask[2 * row], 0x80) << "row " << row;
    EXPECT_EQ(mask[2 * row + 1], 0x03) << "row " << row;
  }
  for (int bitmap : {TRAY_NORMAL_BITMAP, TRAY_ALARM_BITMAP}) {
    const QImage picture = MaskedTrayPicture(bitmap, mask);
    ASSERT_EQ(picture.size(), QSize(16, 16)) << bitmap;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const bool seeThrough = x == 0 || x == 14 || x == 15;
        EXPECT_EQ(qAlpha(picture.pixel(x, y)), seeThrough ? 0 : 255)
            << "bitmap " << bitmap << " at (" << x << ", " << y << ")";
      }
  }
  // Bitmap 1 must come back as a null image, not as a masked picture.
  EXPECT_TRUE(MaskedTrayPicture(1, mask).isNull());
}

// At scale 2 each mask column covers two pixel columns. Column 0 becomes x 0–1, and columns 14 and
// 15 become x 28–31, which is what the check at x <= 1 || x >= 28 expects.
TEST(TrayPictures, TheLargePicturesForDenseScreensKeepTheSameColumnsSeeThrough) {
  const TrayMask mask = SharedTrayMask();
  for (int bitmap : {TRAY_NORMAL_BITMAP, TRAY_ALARM_BITMAP}) {
    const QImage picture = MaskedTrayPicture(bitmap, mask, 2);
    ASSERT_EQ(picture.size(), QSize(32, 32)) << bitmap;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const bool seeThrough = x <= 1 || x >= 28;
        ASSERT_EQ(qAlpha(picture.pixel(x, y)), seeThrough ? 0 : 255)
            << "bitmap " << bitmap << " at (" << x << ", " << y << ")";
      }
  }
  // The icon offers both sizes, and a dense screen's 16-pixel icon gets the large picture.
  CTrayIcon icon;
  // The callback is a no-op because only the icons that AddIcon builds are examined here.
  icon.AddIcon([](unsigned) {});
  EXPECT_EQ(icon.normalIcon.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
  // A 16-pixel request at device pixel ratio 2.0 must pick the 32-pixel picture rather than scale
  // up the small one.
  EXPECT_EQ(icon.normalIcon.pixmap(QSize(16, 16), 2.0).size(), QSize(32, 32));
  EXPECT_EQ(icon.alarmIcon.pixmap(QSize(16, 16), 1.0).size(), QSize(16, 16));
}

// Clicks 300 ms apart pair up. At 401 ms they do not, and at exactly 400 ms they still do, so the
// interval is inclusive. After a pair is made, the next click starts over, even though 100 ms
// separates it from the last.
TEST(TrayClicks, TwoContextRequestsWithinTheIntervalAreARightDoubleClick) {
  struct Case {
    std::vector<int64_t> times;
    std::vector<bool> doubles;
  };
  const Case cases[] = {
      {{1000, 1300}, {false, true}},
      {{1000, 1401}, {false, false}},
      {{1000, 1400}, {false, true}},
      // A pair is used up: the third click starts a new one.
      {{1000, 1100, 1200, 1300}, {false, true, false, true}},
  };
  for (const Case& c : cases) {
    // -1 stands for no earlier click. IsSecondContextClick updates `last` through the reference,
    // so one variable carries the pairing state across a case's clicks.
    int64_t last = -1;
    for (std::size_t i = 0; i < c.times.size(); ++i)
      EXPECT_EQ(IsSecondContextClick(last, c.times[i], 400), c.doubles[i])
          << "click " << i << " at " << c.times[i];
  }

  CTrayIcon icon;
  std::vector<unsigned> messages;
  icon.AddIcon([&](unsigned message) { messages.push_back(message); });
  EXPECT_EQ(icon.ToolTip(), "S.M.A.R.T. Info");
  // The real interval is used so that the pairs below sit exactly on the boundary and one
  // millisecond past it.
  const int interval = QApplication::doubleClickInterval();
  // The second argument is the click time in ms. Trigger and DoubleClick map straight to the
  // left-button messages. Context clicks at 5000 and 5000+interval make a down and a double.
  // Clicks at 20000 and 20000+interval+1 make two downs.
  icon.OnActivated(QSystemTrayIcon::Trigger, 0);
  icon.OnActivated(QSystemTrayIcon::DoubleClick, 10);
  icon.OnActivated(QSystemTrayIcon::Context, 5000);
  icon.OnActivated(QSystemTrayIcon::Context, 5000 + interval);
  icon.OnActivated(QSystemTrayIcon::Context, 20000);
  icon.OnActivated(QSystemTrayIcon::Context, 20000 + interval + 1);
  EXPECT_EQ(messages, (std::vector<unsigned>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
                                             WM_RBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONDOWN}));
}

// A frame on a bay, its icon added, with a watchdog that closes a window left open so that a
// fault fails the test instead of hanging it.
struct TrayRig {
  // Members are built in declaration order: bay, state, then frame. The frame's constructor is
  // handed bay's session and state, so those members must stay declared before frame. `this->` is
  // needed because the parameter `bay` hides the member.
  explicit TrayRig(const std::string& bay, const std::string& distributor = {})
      : bay(bay, distributor), frame(*this->bay.session, state, this->bay.distributorPath) {
    // Every 10 s, any modal widget still up is hidden, which lets the blocked call return. `hung`
    // is recorded so that the destructor fails the test instead of letting it hang.
    QObject::connect(&watchdog, &QTimer::timeout, [this] {
      if (QWidget* stuck = QApplication::activeModalWidget()) {
        hung = true;
        stuck->hide();
      }
    });
    watchdog.start(10000);
  }
  ~TrayRig() { EXPECT_FALSE(hung) << "a window stayed open that the test did not expect"; }

  // Clicks the icon; `inside` runs while the window it opens is up, which it then closes with
  // Done unless `inside` closed it. What page the window was asked to open on; -1 for none.
  int Click(const std::function<void()>& inside = {}) {
    // The zero-delay timer fires only once an event loop spins, which is inside the loop of the
    // window that the click opens. If no window opens, theSheet is null and the result stays -1.
    int startPage = -1;
    QTimer::singleShot(0, [&] {
      if (!theSheet) return;
      startPage = theSheet->StartPage();
      if (inside) inside();
      // theSheet is checked again because `inside` may already have closed the window and cleared
      // the global.
      if (theSheet && theSheet->isVisible()) theSheet->OnDone();
    });
    frame.trayIcon.OnActivated(QSystemTrayIcon::Trigger, 0);
    QApplication::processEvents();  // a pending check that found no window
    return startPage;
  }

  test::BaySession bay;
  MonitorState state;
  CMainFrame frame;
  QTimer watchdog;
  bool hung = false;
};

// The distributor file's text makes CAPACITY_INFO_PAGE the start page. Once the window is closed,
// the open flags and the sheet and page globals must all be back to zero or null. A known failure
// then makes a click open on PAGE_STATUS instead.
TEST(TrayIcon, ALeftClickOpensTheStartPageThenTheStatusPageOnceAFailureIsKnown) {
  TrayRig rig(test::Bay({test::BayDrive(0, "healthy")}), "AB\nName\nPhone\nweb\n4\n80\n");
  rig.frame.AddIcon();
  EXPECT_EQ(rig.Click(), CAPACITY_INFO_PAGE) << "the distributor's start page";
  EXPECT_EQ(rig.state.sheetIsOpen, 0);
  EXPECT_EQ(rig.state.sheetOpenCount, 0);
  EXPECT_EQ(theSheet, nullptr);
  EXPECT_EQ(statusPage, nullptr);
  rig.state.anyFailure = 1;
  EXPECT_EQ(rig.Click(), PAGE_STATUS);
}

// Two clicks and a direct OpenInfoSheet call arrive while the window is open. Each must return at
// once rather than open a nested window, and secondReturned proves they did not block. theSheet
// must still be the first window.
TEST(TrayIcon, AClickWhileTheWindowIsOpenOpensNoSecondOne) {
  TrayRig rig(test::Bay({test::BayDrive(0, "healthy")}));
  rig.frame.AddIcon();
  CPSDiskvigil* during = nullptr;
  bool secondReturned = false;
  rig.Click([&] {
    during = theSheet;
    EXPECT_EQ(rig.state.sheetIsOpen, 1);
    EXPECT_EQ(rig.state.sheetOpenCount, 1);
    // A left click, and the second press of a double-click.
    rig.frame.trayIcon.OnActivated(QSystemTrayIcon::Trigger, 100);
    rig.frame.trayIcon.OnActivated(QSystemTrayIcon::DoubleClick, 110);
    rig.frame.OpenInfoSheet(PAGE_STATUS);
    secondReturned = true;
    EXPECT_EQ(theSheet, during);
  });
  EXPECT_NE(during, nullptr);
  EXPECT_TRUE(secondReturned);
}

// Closing through the close box sets quitRequested but keeps sheetOpenCount at 1 until the
// question is answered. The blink tick asks the question, and Cancel drops the count to 0, so the
// next click opens page 0.
TEST(TrayIcon, AfterTheCloseBoxAndCancelInTheQuitQuestionAClickOpensTheWindowAgain) {
  TrayRig rig(test::Bay({test::BayDrive(0, "healthy")}));
  rig.frame.AddIcon();
  rig.Click([] { theSheet->close(); });
  EXPECT_EQ(rig.state.quitRequested, 1);
  EXPECT_EQ(rig.state.sheetOpenCount, 1);
  EXPECT_EQ(rig.Click(), -1) << "the question is pending: the click only brings it forward";

  test::ModalAnswerer answerer({QMessageBox::Cancel});
  rig.frame.OnTimer(TIMER_BLINK);
  ASSERT_EQ(answerer.seen.size(), 1u);
  EXPECT_EQ(answerer.seen[0].title, "Quit Diskvigil");
  EXPECT_EQ(rig.state.sheetOpenCount, 0);
  EXPECT_EQ(rig.Click(), 0) << "opens again, on the start page of no distributor file";
}

// The fake records each warning text in place of showing a dialog. The vector it refers to must
// still exist whenever the frame calls Run.
class FakeWarning : public FailureWarningDialog {
 public:
  explicit FakeWarning(std::vector<std::string>& shown) : shown_(shown) {}
  void Run(const std::string& text) override { shown_.push_back(text); }

 private:
  std::vector<std::string>& shown_;
};

// The menu of a right click: its entries, and what each does through the frame.
TEST(TrayMenu, OpensTheWindowChecksTheDrivesNowAndAsksBeforeQuitting) {
  // Drive 1 is a fails-later drive, so the first manual check finds a failure that the earlier
  // state did not have.
  TrayRig rig(test::Bay({test::BayDrive(0, "healthy"), test::BayDrive(1, "fails-later")}));
  std::vector<std::string> warnings;
  rig.frame.SetFailureWarningDialog(std::make_unique<FakeWarning>(warnings));
  test::DialogAnswerer startupDialogs([](QDialog* shown) { shown->done(1); });
  rig.frame.OnCreate();
  QMenu& menu = rig.frame.trayIcon.ContextMenu();
  QStringList entries;
  // Separators are listed as "-" so that the expected list shows where they fall.
  for (QAction* entry : menu.actions()) entries << (entry->isSeparator() ? "-" : entry->text());
  EXPECT_EQ(entries,
            (QStringList{"&Open Drive Information", "&Check Drives Now", "-", "&Quit Diskvigil"}));
  EXPECT_EQ(menu.defaultAction(), menu.actions()[0]) << "what a left click does";

  // Open: the window, as a left click opens it.
  int startPage = -1;
  menu.actions()[0]->trigger();
  // Runs inside the window's own loop, once the menu's command has opened it.
  QTimer::singleShot(0, [&] {
    ASSERT_NE(theSheet, nullptr);
    startPage = theSheet->StartPage();
    theSheet->OnDone();
  });
  // WaitUntil spins events until the queued lambda has read the start page and closed the window.
  ASSERT_TRUE(test::WaitUntil([&] { return startPage != -1; }));
  EXPECT_EQ(startPage, 0);

  // Check Drives Now: a poll long before the hour is up, which finds drive 1 failing.
  ASSERT_EQ(rig.state.anyFailure, 0);
  // A nonzero count makes the reset to 0 below prove that the manual check restarted the hourly
  // period.
  rig.frame.loop().minutesSinceCheck = 17;
  menu.actions()[1]->trigger();
  ASSERT_TRUE(test::WaitUntil([&] { return rig.state.anyFailure == 1; }));
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_EQ(rig.frame.loop().minutesSinceCheck, 0u) << "the next period counts from now";
  EXPECT_TRUE(rig.frame.blinkTimer().isActive()) << "the icon blinks";

  // Quit: the question; Cancel goes on, OK ends.
  int ended = 0;
  QObject::connect(&rig.frame, &CMainFrame::ended, [&ended] { ++ended; });
  test::ModalAnswerer answerer({QMessageBox::Cancel, QMessageBox::Ok});
  // The first trigger is answered with Cancel and must leave the loop running. The second is
  // answered with OK and must emit `ended` once, hiding the icon and stopping the poll timer.
  menu.actions()[3]->trigger();
  ASSERT_TRUE(test::WaitUntil([&] { return answerer.seen.size() == 1; }));
  EXPECT_EQ(answerer.seen[0].title, "Quit Diskvigil");
  EXPECT_FALSE(rig.frame.loop().ended());
  menu.actions()[3]->trigger();
  ASSERT_TRUE(test::WaitUntil([&] { return ended == 1; }));
  EXPECT_FALSE(rig.frame.trayIcon.Visible());
  EXPECT_FALSE(rig.frame.pollTimer().isActive());
}

TEST(TrayIcon, ThePictureAlternatesOnEveryTickWhileTheWindowIsClosedAndStaysWhileOpen) {
  TrayRig rig(test::Bay({test::BayDrive(0, "failed")}));
  rig.frame.AddIcon();
  // Cache keys tell the two pictures apart without comparing pixels.
  const qint64 normal = rig.frame.trayIcon.normalIcon.cacheKey();
  const qint64 alarm = rig.frame.trayIcon.alarmIcon.cacheKey();
  ASSERT_NE(normal, alarm);
  EXPECT_EQ(rig.frame.trayIcon.CurrentIcon().cacheKey(), normal);
  rig.frame.OnTimer(TIMER_BLINK);
  EXPECT_EQ(rig.frame.trayIcon.CurrentIcon().cacheKey(), normal) << "no failure known yet";

  // Only after the failure is recomputed does each tick swap the pictures: alarm, normal, alarm.
  // While the window is open, every tick keeps the alarm picture. Once it closes, the next tick
  // swaps back to normal.
  rig.frame.RecomputeAnyFailure();
  ASSERT_EQ(rig.state.anyFailure, 1);
  for (qint64 expected : {alarm, normal, alarm}) {
    rig.frame.OnTimer(TIMER_BLINK);
    EXPECT_EQ(rig.frame.trayIcon.CurrentIcon().cacheKey(), expected);
  }
  rig.Click([&] {
    for (int tick = 0; tick < 3; ++tick) {
      rig.frame.OnTimer(TIMER_BLINK);
      EXPECT_EQ(rig.frame.trayIcon.CurrentIcon().cacheKey(), alarm) << "tick " << tick;
    }
    EXPECT_EQ(rig.frame.trayIcon.ToolTip(), "S.M.A.R.T. Info");
  });
  rig.frame.OnTimer(TIMER_BLINK);
  EXPECT_EQ(rig.frame.trayIcon.CurrentIcon().cacheKey(), normal) << "blinks again once closed";
  EXPECT_EQ(rig.frame.trayIcon.ToolTip(), "S.M.A.R.T. Info");
}

// Pressing Help twice must leave one QTextBrowser. After the window closes, the help is visible
// and has no parent. It is closed and events are processed so that it goes before the next test.
TEST(TrayIcon, HelpInTheWindowShowsTheProgramsHelpAndStaysWhenTheWindowCloses) {
  TrayRig rig(test::Bay({test::BayDrive(0, "healthy")}));
  rig.frame.AddIcon();
  QPointer<QTextBrowser> help;
  rig.Click([&] {
    theSheet->HelpButton()->click();
    theSheet->HelpButton()->click();  // a second press brings the same window forward
    const auto windows = theSheet->findChildren<QTextBrowser*>();
    ASSERT_EQ(windows.size(), 1);
    help = windows[0];
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->isWindow());
    EXPECT_EQ(help->windowTitle(), "Diskvigil Help");
    EXPECT_TRUE(help->toPlainText().contains("What S.M.A.R.T. can and cannot predict"));
  });
  // Like a help viewer of its own, the help can still be read once the window has closed.
  ASSERT_FALSE(help.isNull());
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->parentWidget(), nullptr);
  help->close();
  QApplication::processEvents();
}

TEST(TrayIcon, AFailureFoundByManualTestWarnsThroughTheFrameAndStartsTheBlink) {
  TrayRig rig(test::Bay({test::BayDrive(0, "healthy"), test::BayDrive(1, "fails-later")}));
  std::vector<std::string> warnings;
  rig.frame.SetFailureWarningDialog(std::make_unique<FakeWarning>(warnings));
  rig.frame.AddIcon();
  rig.Click([&] {
    // Drive 0 is healthy and must not warn. Drive 1 fails, and the warning must reach the frame's
    // dialog naming "Drive 1" and leave warningOpen at 0.
    theSheet->SelectDrive(0);
    statusPage->ManualTestButton()->click();
    EXPECT_TRUE(warnings.empty()) << "a good result warns of nothing";
    theSheet->SelectDrive(1);
    statusPage->ManualTestButton()->click();
    EXPECT_EQ(statusPage->statusText, "S.M.A.R.T. has reported a failure.");
  });
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Drive 1"), std::string::npos) << warnings[0];
  EXPECT_EQ(rig.state.anyFailure, 1);
  EXPECT_EQ(rig.state.warningOpen, 0);
}

TEST(TrayIcon, WithoutANotificationAreaTheUserIsToldOnceAndItKeepsLooking) {
  auto& probe = CTrayIcon::AvailabilityProbe();
  // The probe is shared, global state, so the environment's version is kept here and put back at
  // the end.
  const std::function<bool()> kept = probe;
  struct Case {
    const char* what;
    int appearsAtCheck;  // 0: never
    std::size_t boxes;
  };
  const Case cases[] = {
      {"none appears", 0, 1},
      {"the panel starts a little after the monitor", 3, 0},
      {"the panel starts long after the user was told", NOTIFICATION_AREA_CHECKS + 4, 1},
  };
  constexpr int LOOKS = NOTIFICATION_AREA_CHECKS + 10;
  for (const Case& c : cases) {
    int checks = 0;
    // The probe reads `checks` by reference, so it turns true from the given check onwards. A
    // value of 0 means it never turns true.
    probe = [&] { return c.appearsAtCheck && checks >= c.appearsAtCheck; };
    TrayRig rig(test::Bay({test::BayDrive(0, "healthy")}));
    test::ModalAnswerer answerer({QMessageBox::Ok});
    test::DialogAnswerer startupDialogs([](QDialog* shown) { shown->done(1); });
    bool monitoring = false;
    answerer.afterAnswer = [&](std::size_t) { monitoring = rig.frame.pollTimer().isActive(); };
    EXPECT_EQ(rig.frame.OnCreate(), 0) << c.what;
    QTimer& areaCheck = rig.frame.trayIcon.AreaCheckTimer();
    EXPECT_TRUE(areaCheck.isActive()) << c.what;
    EXPECT_EQ(areaCheck.interval(), 1000) << c.what;
    // The box's text must also appear at the start of stderr, prefixed with "diskvigil: ", and
    // must not appear when no box was shown.
    testing::internal::CaptureStderr();
    // The timer's timeout is emitted by hand, so no real seconds pass. The loop stops as soon as
    // the check timer stops, which it does once an area is found. LOOKS runs past the last case's
    // appearance at NOTIFICATION_AREA_CHECKS + 4.
    for (checks = 1; checks <= LOOKS && areaCheck.isActive(); ++checks) {
      if (checks == NOTIFICATION_AREA_CHECKS) {
        EXPECT_TRUE(answerer.seen.empty()) << c.what << ": not before the last quick look";
      }
      ASSERT_TRUE(QMetaObject::invokeMethod(&areaCheck, "timeout"));
      // After the last quick look finds nothing, checks slow from 1000 ms to once a minute. Only
      // the case with no area ever appearing checks this.
      if (checks == NOTIFICATION_AREA_CHECKS && !c.appearsAtCheck) {
        EXPECT_EQ(areaCheck.interval(), 60000) << "looks on once a minute, no more often";
      }
    }
    const std::string said = testing::internal::GetCapturedStderr();
    // The timer keeps running only when no area ever appears. In the late case, the box has
    // already been shown once, and the later find only stops the timer.
    EXPECT_EQ(areaCheck.isActive(), c.appearsAtCheck == 0) << c.what;
    ASSERT_EQ(answerer.seen.size(), c.boxes) << c.what << ": told once";
    if (c.boxes) {
      EXPECT_TRUE(answerer.seen[0].text.startsWith("This desktop has no notification area"))
          << answerer.seen[0].text.toStdString();
      EXPECT_EQ(answerer.seen[0].title, "Diskvigil");
      EXPECT_TRUE(monitoring) << "the timers run while the box is up";
      // (Qt's own offscreen platform adds remarks of its own.)
      EXPECT_EQ(said.rfind("diskvigil: " + answerer.seen[0].text.toStdString() + "\n", 0), 0u)
          << "and on stderr: " << said;
    } else {
      EXPECT_EQ(said.find("diskvigil:"), std::string::npos) << c.what;
    }
    EXPECT_TRUE(rig.frame.trayIcon.Visible()) << c.what;
  }
  // The probe is put back so that later tests again see the environment's always-available
  // notification area.
  probe = kept;
}

}  // namespace
}  // namespace dv

// The drive information window on simulated bays: the drive row (slots, captions, frames,
// pictures, blinking), the standard buttons, the ways it closes, and the tabs in index order.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>

#include "support/bay_session.h"
#include "support/modal_answerer.h"
#include "ui/drive_button.h"
#include "ui/info_sheet_globals.h"
#include "ui/ps_diskvigil.h"
#include "ui/sheet_geometry.h"
#include "ui/status_page.h"

namespace dv {
namespace {

// One tick of a timer, as the timer delivers it.
void Tick(QTimer& timer) {
  // Emits the timer's timeout signal directly, so the blink handler runs at once instead of after
  // the 250 ms interval.
  ASSERT_TRUE(QMetaObject::invokeMethod(&timer, "timeout"));
}

// Frames every drive button while it is shown, as the Configure page does.
class FramingEveryButtonPage : public CPropertyPage {
 public:
  FramingEveryButtonPage() : CPropertyPage(QStringLiteral("Configure"), 327, 146) {}

 protected:
  // RestoreSheetFrames(1) is called on each paint of this page. It is what sets the sheet to frame
  // every drive button while this page is shown.
  void paintEvent(QPaintEvent*) override { RestoreSheetFrames(1); }
};

// A window over a bay, shown as OpenInfoSheet shows it but without a modal loop, with its
// Status page and the shared pointers in place.
struct SheetRig {
  // The parameter shadows the member, so the constructor uses this->bay. The member is declared
  // first, so it is built before the status page and the sheet read its table. The pages are
  // registered through the globals statusPage and theSheet, which the sheet code uses.
  explicit SheetRig(const std::string& bay, int startPage = PAGE_STATUS) : bay(bay) {
    status = std::make_unique<CPPSStatus>(this->bay.table(), this->bay.history(), nullptr);
    statusPage = status.get();
    sheet = std::make_unique<CPSDiskvigil>(QStringLiteral("Diskvigil"), nullptr, startPage,
                                           this->bay.table(), state);
    theSheet = sheet.get();
    sheet->AddPage(PAGE_STATUS, status.get());
    sheet->AddPage(PAGE_CONFIGURE, &framingPage);
  }
  // Clears the globals, so a later test never reaches a sheet or page that has already been
  // destroyed.
  ~SheetRig() {
    theSheet = nullptr;
    statusPage = nullptr;
  }
  void Show() {
    sheet->show();
    QApplication::processEvents();
  }
  // The window as the screen shows it once painting settles: the shown page sets the framing
  // while it paints, after the window beneath it, and the frames follow on the next painting.
  QImage Picture() {
    sheet->grab();
    return sheet->grab().toImage();
  }
  // Only pure blue (0, 0, 255) counts as frame colour.
  bool Blue(const QImage& picture, int x, int y) {
    return picture.pixelColor(x, y) == QColor(0, 0, 255);
  }
  // Whether any pixel of the drive row is the frames' blue.
  bool AnyBlueInRow() {
    const QImage picture = Picture();
    const QRect row = DriveRowRect(sheet->HelpBottom());
    for (int y = row.top(); y <= row.bottom(); ++y)
      for (int x = row.left(); x <= row.right(); ++x)
        if (Blue(picture, x, y)) return true;
    return false;
  }
  // Whether slot `slot`'s frame is drawn: blue on all four sides, just outside the button.
  bool Framed(int slot) {
    const QImage picture = Picture();
    const int b = sheet->HelpBottom();
    const int left = 19 + 85 * slot;
    const int right = 57 + 85 * slot;
    return Blue(picture, left, b - 20) && Blue(picture, right, b - 20) &&
           Blue(picture, left + 19, b - 45) && Blue(picture, left + 19, b + 1);
  }

  test::BaySession bay;
  MonitorState state;
  FramingEveryButtonPage framingPage;
  std::unique_ptr<CPPSStatus> status;
  std::unique_ptr<CPSDiskvigil> sheet;
};

TEST(DriveRow, OneDriveAtPositionTwoTakesTheFirstSlotAndDriveZeroStaysSelectedUnframed) {
  SheetRig rig(test::Bay(
      {test::BayDrive(0, "empty"), test::BayDrive(1, "empty"), test::BayDrive(2, "healthy")}));
  rig.Show();
  for (int i : {0, 1, 3}) {
    EXPECT_EQ(rig.sheet->DriveButton(i), nullptr) << "drive " << i;
    EXPECT_EQ(rig.sheet->DriveCaption(i), nullptr) << "drive " << i;
  }
  ASSERT_NE(rig.sheet->DriveButton(2), nullptr);
  const QRect button = rig.sheet->DriveButton(2)->geometry();
  // Slot 0 starts 20 pixels from the left. The button is 36 by 44 and ends at HelpBottom.
  EXPECT_EQ(button, QRect(20, rig.sheet->HelpBottom() - 44, 36, 44));
  // The ampersand makes Alt+2 press the button.
  EXPECT_EQ(rig.sheet->DriveButton(2)->text(), "&2");
  QLabel* caption = rig.sheet->DriveCaption(2);
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->text(), "Drive 2");
  EXPECT_EQ(caption->geometry().bottom() + 1, button.top() - 3) << "3 pixels above the button";
  EXPECT_LE(std::abs(caption->geometry().center().x() - button.center().x()), 2)
      << "centred over the button";

  // A drive without a button can still be the selected drive. Drive 0 stays selected here, so the
  // Status page describes a drive that is absent.
  EXPECT_EQ(rig.sheet->selector.SelectedDrive(), 0);
  EXPECT_EQ(SheetSelectedDrive(), 0);
  EXPECT_FALSE(rig.AnyBlueInRow()) << "the selected drive has no button, so nothing is framed";
  EXPECT_EQ(rig.status->statusText, "This device does not support S.M.A.R.T..")
      << "the page shows drive 0, which is not there";
  rig.sheet->DriveButton(2)->click();
  EXPECT_EQ(rig.sheet->selector.SelectedDrive(), 2);
  EXPECT_EQ(rig.status->statusText, "No failure to date.");
  // Selecting drive 2 frames slot 0, because the frame follows the slot and not the drive number.
  EXPECT_TRUE(rig.Framed(0));
  EXPECT_FALSE(rig.sheet->BlinkTimer().isActive()) << "no failed drive, nothing to blink";
}

TEST(DriveRow, FourDrivesSitInTheirSlotsAndTheFramesFollowTheFramingState) {
  SheetRig rig(test::Bay({test::BayDrive(0, "healthy"), test::BayDrive(1, "healthy"),
                          test::BayDrive(2, "healthy"), test::BayDrive(3, "healthy")}));
  rig.Show();
  // The slots step by 85 pixels: 20 + 85k.
  const int lefts[] = {20, 105, 190, 275};
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(rig.sheet->DriveButton(i), nullptr);
    EXPECT_EQ(rig.sheet->DriveButton(i)->x(), lefts[i]) << "drive " << i;
    EXPECT_EQ(rig.sheet->DriveButton(i)->shortcut(), QKeySequence(Qt::ALT | (Qt::Key_0 + i)))
        << "Alt with the drive's digit presses its button";
  }
  // Every frame runs from 19 + 85k to 57 + 85k: blue there, not one pixel further out.
  rig.sheet->SetActivePage(PAGE_CONFIGURE);
  const QImage all = rig.Picture();
  const int y = rig.sheet->HelpBottom() - 20;
  for (int k = 0; k < 4; ++k) {
    EXPECT_TRUE(rig.Framed(k)) << "slot " << k << " is framed while every button is";
    // Pixels 17 and 58 lie just beyond the frame's left and right columns, so a frame that is one
    // pixel too wide would fail here.
    EXPECT_FALSE(rig.Blue(all, 17 + 85 * k, y)) << "slot " << k;
    EXPECT_FALSE(rig.Blue(all, 58 + 85 * k, y)) << "slot " << k;
  }
  // Back on a page that frames only the selected drive, the other frames are painted over.
  rig.sheet->SetActivePage(PAGE_STATUS);
  // The repeated Framed calls grab fresh pictures after the page switch, so framing left over from
  // the Configure page has settled by the time framingState is read.
  EXPECT_TRUE(rig.Framed(0));
  EXPECT_EQ(rig.sheet->selector.framingState, 0);
  EXPECT_TRUE(rig.Framed(0));
  for (int k = 1; k < 4; ++k) EXPECT_FALSE(rig.Framed(k)) << "slot " << k;
  // Clicking drive 3 moves the single frame from slot 0 to slot 3.
  rig.sheet->DriveButton(3)->click();
  EXPECT_FALSE(rig.Framed(0));
  EXPECT_TRUE(rig.Framed(3));
}

TEST(DriveRow, AfterEveryButtonWasFramedTheStatusPageClearsFramesOfDrivesNotSelected) {
  // Only drives 1 and 2 have buttons; drive 0, selected, has none.
  SheetRig rig(test::Bay(
      {test::BayDrive(0, "empty"), test::BayDrive(1, "healthy"), test::BayDrive(2, "healthy")}));
  rig.Show();
  // With every button framed, slots 0 and 1 hold drives 1 and 2.
  rig.sheet->SetActivePage(PAGE_CONFIGURE);
  EXPECT_TRUE(rig.Framed(0));
  EXPECT_TRUE(rig.Framed(1));
  rig.sheet->SetActivePage(PAGE_STATUS);
  // The selected drive 0 has no button, so returning to Status must leave no blue anywhere in the
  // row.
  EXPECT_FALSE(rig.AnyBlueInRow());
}

TEST(DriveRow, AFailedDriveIsSelectedFramedAndBlinksFromTheStart) {
  SheetRig rig(test::Bay({test::BayDrive(0, "healthy"), test::BayDrive(1, "failed")}));
  // The "failed" bay drive arrives with its failed flag already set. That is what makes the sheet
  // select it at start and start blinking.
  ASSERT_EQ(rig.bay.table().driveFailed[1], 1);
  rig.Show();
  EXPECT_EQ(rig.sheet->selector.SelectedDrive(), 1);
  EXPECT_EQ(rig.sheet->DriveButton(1)->x(), 105);
  EXPECT_TRUE(rig.Framed(1));
  EXPECT_FALSE(rig.Framed(0));
  EXPECT_EQ(rig.status->statusText, "S.M.A.R.T. has reported a failure.")
      << "the start page shows the failed drive";
  // blinkFlags has one entry for each of the four drive positions, and only the failed drive's
  // entry is set.
  EXPECT_EQ(rig.sheet->blinkFlags, (std::array<int32_t, 4>{0, 1, 0, 0}));
  EXPECT_TRUE(rig.sheet->BlinkTimer().isActive());
  EXPECT_EQ(rig.sheet->BlinkTimer().interval(), 250);

  // Each tick redraws the failed drive's button with the other picture; the healthy one stays.
  auto& failed = rig.sheet->selector.drives[1];
  for (int tick = 0; tick < 3; ++tick) {
    const int32_t before = failed.alertShown;
    Tick(rig.sheet->BlinkTimer());
    // Repainting happens through the event loop, so the test waits for alertShown to change
    // instead of reading it straight after the tick.
    EXPECT_TRUE(test::WaitUntil([&] { return failed.alertShown != before; }))
        << "tick " << tick << " redraws the button with the other picture";
  }
  EXPECT_EQ(rig.sheet->selector.drives[0].alertShown, SHOWN_NORMAL);
  // The two pictures it swaps between: green light, red light.
  auto picture = [&] {
    return rig.sheet->DriveButton(1)->grab().toImage().convertToFormat(QImage::Format_RGB32);
  };
  auto resource = [](int bitmap) {
    return QImage(QStringLiteral(":/bitmaps/%1.png").arg(bitmap))
        .convertToFormat(QImage::Format_RGB32);
  };
  // Each painting swaps: from the normal picture it draws the alert one, and back.
  const bool normalBefore = failed.alertShown == SHOWN_NORMAL;
  // Each grab paints the button, and each painting swaps the picture, so two grabs give both
  // pictures. Their order depends on which one was showing before.
  QImage first = picture();
  QImage second = picture();
  if (!normalBefore) std::swap(first, second);
  EXPECT_EQ(first, resource(1086));
  EXPECT_EQ(second, resource(1084));
}

TEST(DriveRow, ADenseScreenGetsTheButtonPicturesDrawnAtTwiceTheSize) {
  test::BaySession bay(test::Bay({test::BayDrive(0, "healthy"), test::BayDrive(1, "nonsmart")}));
  DriveSelector selector(bay.table());
  // Each button id is DRIVE_BUTTON_ID plus the drive index. Drive 1 has no smart object, so it
  // gets the other picture.
  for (const auto& [id, bitmap] : {std::pair{DRIVE_BUTTON_ID, 1084}, {DRIVE_BUTTON_ID + 1, 1088}}) {
    // 72 by 88 pixels at ratio 2 gives the painter the button's 36 by 44 logical size.
    QImage dense(72, 88, QImage::Format_RGB32);
    dense.setDevicePixelRatio(2);
    {
      QPainter painter(&dense);
      // The painter is closed before the ratio is reset and the pixels are compared.
      selector.DrawButton(id, false, painter);
    }
    dense.setDevicePixelRatio(1);
    EXPECT_EQ(dense, QImage(QStringLiteral(":/bitmaps/%1@2x.png").arg(bitmap))
                         .convertToFormat(QImage::Format_RGB32))
        << bitmap;
  }
}

TEST(DriveRow, AnAtapiDeviceTakesNoSlot) {
  test::BaySession probe(test::Bay({test::BayDrive(1, "healthy")}));
  SheetRig rig(test::Bay({test::BayDrive(0, "healthy"), test::BayDrive(1, "healthy")}));
  // A packet device: present, but not ATA.
  rig.bay.table().drives[0].isAta = 0;
  rig.sheet = std::make_unique<CPSDiskvigil>(QStringLiteral("Diskvigil"), nullptr, PAGE_STATUS,
                                             rig.bay.table(), rig.state);
  theSheet = rig.sheet.get();
  rig.Show();
  EXPECT_EQ(rig.sheet->DriveButton(0), nullptr);
  EXPECT_EQ(rig.sheet->DriveCaption(0), nullptr);
  ASSERT_NE(rig.sheet->DriveButton(1), nullptr);
  // Drive 0 takes no slot, so drive 1 moves into the first slot at x 20.
  EXPECT_EQ(rig.sheet->DriveButton(1)->x(), 20);
}

TEST(DriveRow, ADriveWithoutSmartShowsTheGreyPictureEvenWhenFailedOrPressed) {
  SheetRig rig(test::Bay({test::BayDrive(0, "healthy"), test::BayDrive(2, "nonsmart")}));
  rig.bay.table().driveFailed[2] = 1;  // as a failure recorded for it would leave it
  // The failed flag is set after the rig built its sheet, so the sheet is rebuilt to pick up the
  // flag.
  rig.sheet = std::make_unique<CPSDiskvigil>(QStringLiteral("Diskvigil"), nullptr, PAGE_STATUS,
                                             rig.bay.table(), rig.state);
  theSheet = rig.sheet.get();
  rig.Show();
  const QImage grey =
      QImage(QStringLiteral(":/bitmaps/1088.png")).convertToFormat(QImage::Format_RGB32);
  CDriveButton* button = rig.sheet->DriveButton(2);
  ASSERT_NE(button, nullptr);
  auto picture = [&] { return button->grab().toImage().convertToFormat(QImage::Format_RGB32); };
  EXPECT_EQ(picture(), grey);
  Tick(rig.sheet->BlinkTimer());
  EXPECT_EQ(picture(), grey) << "blinking";
  button->setDown(true);
  EXPECT_EQ(picture(), grey) << "pressed";
  // A drive without smart keeps SHOWN_GREY whatever the blink tick or the pressed state.
  EXPECT_EQ(rig.sheet->selector.drives[2].alertShown, SHOWN_GREY);
  // The capable drive, pressed, shows its pressed picture.
  CDriveButton* capable = rig.sheet->DriveButton(0);
  capable->setDown(true);
  EXPECT_EQ(capable->grab().toImage().convertToFormat(QImage::Format_RGB32),
            QImage(QStringLiteral(":/bitmaps/1085.png")).convertToFormat(QImage::Format_RGB32));
}

TEST(SheetButtons, HelpSitsThirtyOnePixelsBelowDoneAndOnlyDoneAndHelpShow) {
  SheetRig rig(test::Bay({test::BayDrive(0, "healthy")}));
  rig.Show();
  const QRect done = rig.sheet->DoneButton()->geometry();
  const QRect help = rig.sheet->HelpButton()->geometry();
  // Help has the same size and column as Done, 31 pixels lower.
  EXPECT_EQ(help, done.translated(0, 31));
  // Done's right edge is 50 pixels in from the sheet's width, and its bottom is 65 pixels up from
  // the sheet's height.
  EXPECT_EQ(done.right() + 1, rig.sheet->width() - 50);
  EXPECT_EQ(done.bottom() + 1, rig.sheet->height() - 65);
  EXPECT_EQ(rig.sheet->DoneButton()->text(), "&Done");
  EXPECT_TRUE(rig.sheet->HelpButton()->isVisible());
  EXPECT_TRUE(rig.sheet->HelpButton()->isEnabled());
  // Hidden buttons are skipped, so standard buttons that exist but are hidden do not fail the
  // test.
  for (QPushButton* button : rig.sheet->findChildren<QPushButton*>()) {
    if (!button->isVisible()) continue;
    const QString text = button->text().remove('&');
    EXPECT_NE(text, "Cancel");
    EXPECT_NE(text, "Apply");
  }
  // Nothing of the drive row runs into the tabs or into Done.
  const QRect tabs = rig.sheet->Tabs()->geometry();
  EXPECT_LT(tabs.bottom(), rig.sheet->DriveCaption(0)->geometry().top());
  EXPECT_LT(tabs.bottom(), done.top());
  EXPECT_GT(done.left(), DriveRowRect(rig.sheet->HelpBottom()).right());
  // Showing the sheet counts one open window in the shared state.
  EXPECT_EQ(rig.state.sheetOpenCount, 1);
}

TEST(SheetButtons, DoneAndEscapeEndNothingPendingTheCloseBoxAsksToQuit) {
  struct Case {
    const char* how;
    std::function<void(CPSDiskvigil&)> close;
    int32_t openCountAfter;
    int32_t quitRequestedAfter;
  };
  // Done and Escape both close the sheet, lower the open count to 0 and request no quit. The close
  // box hides the sheet but leaves the count at 1 and sets quitRequested.
  const Case cases[] = {
      {"Done", [](CPSDiskvigil& sheet) { sheet.DoneButton()->click(); }, 0, 0},
      {"Escape",
       [](CPSDiskvigil& sheet) {
         QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(&sheet, &escape);
       },
       0, 0},
      {"close box", [](CPSDiskvigil& sheet) { sheet.close(); }, 1, 1},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh rig, so the counts of one case cannot carry into the next.
    SheetRig rig(test::Bay({test::BayDrive(0, "healthy")}));
    rig.Show();
    ASSERT_EQ(rig.state.sheetOpenCount, 1) << c.how;
    c.close(*rig.sheet);
    EXPECT_FALSE(rig.sheet->isVisible()) << c.how;
    EXPECT_EQ(rig.state.sheetOpenCount, c.openCountAfter) << c.how;
    EXPECT_EQ(rig.state.quitRequested, c.quitRequestedAfter) << c.how;
  }
}

TEST(SheetTabs, PagesKeepTheirIndexOrderWhateverIsMissing) {
  SheetRig rig(test::Bay({test::BayDrive(0, "healthy")}), PAGE_HISTORY);
  CPropertyPage about(QStringLiteral("About"), 327, 146);
  CPropertyPage configure(QStringLiteral("Configure"), 327, 146);
  // About is added before Configure, yet the tabs follow the page indices. The rig has already
  // added its own Configure page, and the tab count is still three.
  rig.sheet->AddPage(PAGE_ABOUT, &about);
  rig.sheet->AddPage(PAGE_CONFIGURE, &configure);
  rig.Show();
  QTabWidget* tabs = rig.sheet->Tabs();
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->tabText(0), "Status");
  EXPECT_EQ(tabs->tabText(1), "Configure");
  EXPECT_EQ(tabs->tabText(2), "About");
  // The requested start page, History, was never added, so the first tab, Status, is active.
  EXPECT_EQ(rig.sheet->GetActiveIndex(), PAGE_STATUS) << "no History page: the first tab shows";
  rig.sheet->SetActivePage(PAGE_ABOUT);
  EXPECT_EQ(rig.sheet->GetActiveIndex(), PAGE_ABOUT);
  rig.sheet->DoneButton()->click();
  rig.sheet.reset();
  // Destroying the sheet leaves the page without a parent, so the page is still owned by the code
  // that made it and is freed there.
  EXPECT_EQ(about.parent(), nullptr) << "the pages stay their maker's";
}

}  // namespace
}  // namespace dv

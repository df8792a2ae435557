// Windows on a small screen (1024 x 768 at scale 2 leaves 512 x 384 to lay out in): a window
// larger than the room shows its controls in a scroll area, all of them reachable, its pictures
// with them; one that fits is left as it is.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>

#include "desktop/disclaimer_dlg.h"
#include "desktop/failure_warning_dlg.h"
#include "desktop/low_space_dlg.h"
#include "support/bay_session.h"
#include "support/store_fixture.h"
#include "ui/about_page.h"
#include "ui/drive_button.h"
#include "ui/info_sheet_globals.h"
#include "ui/ps_diskvigil.h"
#include "ui/screen_fit.h"
#include "ui/status_page.h"

namespace dv {
namespace {

// 1024 x 768 at scale 2, less the frame.
const QSize SMALL_ROOM = QSize(512, 384) - QSize(WINDOW_FRAME_WIDTH, WINDOW_FRAME_HEIGHT);

class SmallScreen : public testing::Test {
 protected:
  void SetUp() override {
    kept_ = WindowRoomProbe();
    WindowRoomProbe() = [](const QWidget&) { return SMALL_ROOM; };
    font_ = QApplication::font();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(9);
    QApplication::setFont(font);
  }
  void TearDown() override {
    WindowRoomProbe() = kept_;
    QApplication::setFont(font_);
  }
  std::function<QSize(const QWidget&)> kept_;
  QFont font_;
};

bool HasRed(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (QColor(image.pixel(x, y)).red() > 200 && QColor(image.pixel(x, y)).green() < 80)
        return true;
  return false;
}

TEST_F(SmallScreen, TheDialogsFitAndKeepEveryControlReachable) {
  test::SettingsRig store;
  CFailureWarningDlg warning;
  CLowSpaceDlg lowSpace;
  CDisclaimerDlg disclaimer(store.settings);
  const std::pair<const char*, QDialog*> dialogs[] = {
      {"WARNING!", &warning}, {"low space", &lowSpace}, {"disclaimer", &disclaimer}};
  for (const auto& [name, dialog] : dialogs) {
    EXPECT_LE(dialog->width(), SMALL_ROOM.width()) << name;
    EXPECT_LE(dialog->height(), SMALL_ROOM.height()) << name;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
      EXPECT_FALSE(button->isHidden()) << name << ": " << button->text().toStdString();
  }
  // The WARNING dialog is wider than the room: it scrolls, its banner drawn on what scrolls.
  auto* scroller = warning.findChild<QScrollArea*>();
  ASSERT_NE(scroller, nullptr) << "the WARNING dialog does not fit and should scroll";
  QWidget* canvas = scroller->widget();
  EXPECT_EQ(warning.okButton->parentWidget(), canvas);
  EXPECT_EQ(warning.messageEdit->parentWidget(), canvas);
  EXPECT_GT(canvas->width(), warning.width());
  warning.show();
  QApplication::processEvents();
  EXPECT_TRUE(HasRed(canvas->grab().toImage())) << "the red banner moved with the controls";
  warning.hide();
}

TEST_F(SmallScreen, TheDriveInformationWindowScrollsWithItsDriveRowAndButtons) {
  test::BaySession bay(test::Bay({test::BayDrive(0, "healthy"), test::BayDrive(1, "failed")}));
  MonitorState state;
  CPPSStatus status(bay.table(), bay.history(), [] {});
  CPPAbout about(state);
  CPSDiskvigil sheet(QStringLiteral("Diskvigil"), nullptr, PAGE_STATUS, bay.table(), state);
  theSheet = &sheet;
  statusPage = &status;
  sheet.AddPage(PAGE_STATUS, &status);
  sheet.AddPage(PAGE_ABOUT, &about);
  sheet.show();
  QApplication::processEvents();
  EXPECT_LE(sheet.width(), SMALL_ROOM.width());
  EXPECT_LE(sheet.height(), SMALL_ROOM.height());
  auto* scroller = sheet.findChild<QScrollArea*>();
  ASSERT_NE(scroller, nullptr);
  QWidget* canvas = scroller->widget();
  for (QWidget* control :
       {static_cast<QWidget*>(sheet.DoneButton()), static_cast<QWidget*>(sheet.HelpButton()),
        static_cast<QWidget*>(sheet.DriveButton(1))}) {
    EXPECT_EQ(control->parentWidget(), canvas);
    EXPECT_TRUE(control->isVisibleTo(canvas));
  }
  // Scrolled to the drive row: the failed drive's button is framed in blue.
  scroller->ensureWidgetVisible(sheet.DriveButton(1));
  QApplication::processEvents();
  const QImage row =
      canvas->grab(sheet.DriveButton(1)->geometry().adjusted(-2, -2, 2, 2)).toImage();
  EXPECT_EQ(row.pixel(0, row.height() / 2) & 0xFFFFFF, 0x0000FFu) << "the blue frame";
  sheet.OnDone();
  theSheet = nullptr;
  statusPage = nullptr;
}

TEST_F(SmallScreen, AWindowThatFitsIsLeftAsItIs) {
  QDialog dialog;
  dialog.setFixedSize(300, 200);
  auto* button = new QPushButton(QStringLiteral("OK"), &dialog);
  EXPECT_EQ(FitToScreen(dialog, QSize(400, 300)), &dialog);
  EXPECT_EQ(button->parentWidget(), &dialog);
  EXPECT_EQ(dialog.findChild<QScrollArea*>(), nullptr);
  // Too tall only: it scrolls down, and takes room for the scroll bar beside.
  QWidget* canvas = FitToScreen(dialog, QSize(400, 150));
  ASSERT_NE(canvas, &dialog);
  EXPECT_EQ(dialog.height(), 150);
  EXPECT_GT(dialog.width(), 300);
  EXPECT_LE(dialog.width(), 400);
  EXPECT_EQ(button->parentWidget(), canvas);
}

}  // namespace
}  // namespace dv

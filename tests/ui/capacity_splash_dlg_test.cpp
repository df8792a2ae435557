// The start-up capacity splash: a column for each present drive only, figures that add up to
// 100, the pies' colours where the free share should be, and its two ways of closing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMetaObject>
#include <QMouseEvent>

#include <cmath>
#include <numbers>

#include "desktop/capacity_splash_dlg.h"
#include "support/bay_session.h"
#include "support/dialog_answerer.h"

namespace dv {
namespace {

// Drive 0 has 25 % free, drive 2 one third; positions 1 and 3 are empty.
constexpr const char* kBay = R"({
  "drives": [
    {"index": 0, "identify": {"model": "ZERO", "serial": "0", "cylinders": 100}, "smart": {}},
    {"index": 2, "identify": {"model": "TWO", "serial": "2", "cylinders": 100}, "smart": {}}],
  "volumes": [
    {"root": "C:\\", "drive": 0, "totalBytes": 1000, "freeBytes": 250},
    {"root": "D:\\", "drive": 2, "totalBytes": 3000, "freeBytes": 1000}]})";

TEST(CapacitySplashDlg, ShowsTheColumnsOfPresentDrivesWithFiguresThatAddUpTo100) {
  test::TempDir dir;
  auto session = test::OpenBay(dir, kBay);
  CCapacitySplashDlg splash(session->table());
  splash.show();
  const bool present[DRIVE_COUNT] = {true, false, true, false};
  for (int i = 0; i < DRIVE_COUNT; ++i) {
    SCOPED_TRACE("column " + std::to_string(i));
    for (QWidget* control : std::initializer_list<QWidget*>{
             splash.freeEdit[i], splash.usedEdit[i], splash.freeLabel[i], splash.usedLabel[i]})
      EXPECT_EQ(control->isVisible(), present[i]);
    if (!present[i]) continue;
    EXPECT_EQ(splash.freeEdit[i]->text().toInt() + splash.usedEdit[i]->text().toInt(), 100);
    EXPECT_EQ(splash.freeLabel[i]->text(), "Free");
    EXPECT_EQ(splash.usedLabel[i]->text(), "Used");
  }
  EXPECT_EQ(splash.usedEdit[0]->text(), "75");
  EXPECT_EQ(splash.freeEdit[0]->text(), "25");
  EXPECT_EQ(splash.freeEdit[2]->text(), "34") << "2000 of 3000 used is 66 %, truncated";
  EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
}

// The first column's pie, centre column 100: its top is the ellipse of the last layer,
// (70, 72) to (130, 117). A drive with a quarter free shows blue from the bottom of that ellipse
// counterclockwise to its right-hand side, red elsewhere.
TEST(CapacitySplashDlg, AQuarterFreeIsBlueFromTheBottomCounterclockwiseToTheRight) {
  test::TempDir dir;
  auto session = test::OpenBay(dir, kBay);
  CCapacitySplashDlg splash(session->table());
  const QImage shot = splash.grab().toImage();
  const double cx = 99.5, cy = 94, rx = 29, ry = 22;
  // Directions in degrees, counterclockwise on the screen from straight down.
  const struct {
    double degrees;
    QRgb colour;
  } samples[] = {{10, qRgb(0, 0, 255)},  {45, qRgb(0, 0, 255)},  {80, qRgb(0, 0, 255)},
                 {100, qRgb(255, 0, 0)}, {180, qRgb(255, 0, 0)}, {270, qRgb(255, 0, 0)},
                 {350, qRgb(255, 0, 0)}};
  for (const auto& s : samples)
    for (double share : {0.3, 0.6, 0.85}) {
      const double a = s.degrees * std::numbers::pi / 180;
      const int x = static_cast<int>(std::lround(cx + share * rx * std::sin(a)));
      const int y = static_cast<int>(std::lround(cy + share * ry * std::cos(a)));
      EXPECT_EQ(shot.pixel(x, y) & 0xFFFFFF, s.colour & 0xFFFFFF)
          << s.degrees << " degrees from straight down, at " << share << " of the radius: (" << x
          << ", " << y << ")";
    }
  // The empty second column shows no pie: its place is plain background.
  for (int y = 80; y < 160; y += 10)
    EXPECT_EQ(shot.pixel(200, y), shot.pixel(5, y)) << "nothing drawn for position 1 at y " << y;
}

TEST(CapacitySplashDlg, ClosesOnALeftClickAtOnceAndOtherwiseOnItsThreeSecondTimer) {
  test::TempDir dir;
  auto session = test::OpenBay(dir, kBay);
  {
    CCapacitySplashDlg splash(session->table());
    EXPECT_TRUE(splash.splashTimer().isActive());
    EXPECT_TRUE(splash.splashTimer().isSingleShot());
    EXPECT_EQ(splash.splashTimer().interval(), 3000);
    bool closedAtOnce = false;
    test::DialogAnswerer answerer([&](QDialog* shown) {
      const QPointF inside(5, 5);
      QMouseEvent press(QEvent::MouseButtonPress, inside, shown->mapToGlobal(inside),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(shown, &press);
      closedAtOnce = !shown->isVisible();
    });
    EXPECT_EQ(splash.exec(), 1);
    EXPECT_TRUE(closedAtOnce);
  }
  {
    CCapacitySplashDlg splash(session->table());
    test::DialogAnswerer answerer([&](QDialog*) {
      // A press on a figure stays with the edit box; any other timer leaves the splash open.
      const QPointF inside(3, 3);
      QMouseEvent press(QEvent::MouseButtonPress, inside, splash.freeEdit[0]->mapToGlobal(inside),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(splash.freeEdit[0], &press);
      splash.OnTimer(100);
      EXPECT_TRUE(splash.isVisible());
      QMetaObject::invokeMethod(const_cast<QTimer*>(&splash.splashTimer()), "timeout");
    });
    EXPECT_EQ(splash.exec(), 1);
  }
}

}  // namespace
}  // namespace dv

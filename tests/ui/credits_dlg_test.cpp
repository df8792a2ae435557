// The Credits dialog: the list it scrolls, one line per pitch plus one ticks, entry 44 followed
// by entry 0, and a repaint taller than a scroll strip starting the list again under the picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>

#include <map>
#include <set>

#include "desktop/credits_dlg.h"
#include "desktop/main_frame.h"
#include "support/bay_session.h"
#include "support/dialog_answerer.h"
#include "support/modal_answerer.h"
#include "ui/dialog_units.h"

namespace dv {
namespace {

TEST(CreditLines, HeadingsNamesWithFourBlanksAndBlankLines) {
  const QStringList lines = CreditLines();
  ASSERT_EQ(lines.size(), 47);
  const std::map<int, QString> headings = {{0, "Product concept:"},
                                           {3, "Design:"},
                                           {9, "Project Manager:"},
                                           {12, "Programming by:"},
                                           {16, "Technical assistance from:"},
                                           {23, "Documentation:"},
                                           {27, "Diskvigil:"},
                                           {33, "Guinea Pigs:"}};
  const std::set<int> blanks = {2,  8,  11, 15, 22, 26, 32, 36, 37,
                                38, 39, 40, 41, 42, 43, 44, 45, 46};
  for (int i = 0; i < lines.size(); ++i) {
    if (headings.count(i)) {
      EXPECT_EQ(lines[i], headings.at(i)) << i;
    } else if (blanks.count(i)) {
      EXPECT_EQ(lines[i], "  ") << i;
    } else {
      EXPECT_TRUE(lines[i].startsWith("    ") && lines[i].size() > 6 && lines[i][4] != ' ')
          << i << ": " << lines[i].toStdString();
    }
  }
  // The same person where the list names the same contributor again.
  EXPECT_EQ(lines[1], lines[4]);
  EXPECT_EQ(lines[6], lines[13]);
  EXPECT_EQ(lines[7], lines[19]);
  EXPECT_EQ(lines[24], lines[4]);
  EXPECT_EQ(lines[25], lines[5]);
}

struct Shown {
  Shown() {
    dialog.scrollTimer.stop();  // the test ticks by hand
    dialog.show();
    EXPECT_TRUE(test::WaitUntil([this] { return dialog.windowHandle()->isExposed(); }));
    QApplication::processEvents();
  }
  // Ticks until the list moves on to another line; how many ticks that took.
  int TicksToNextLine() {
    const int start = dialog.lineIndex;
    int ticks = 0;
    while (dialog.lineIndex == start && ticks < 1000) {
      dialog.OnTimer(TIMER_CREDITS_SCROLL);
      ++ticks;
    }
    return ticks;
  }
  CCreditsDlg dialog;
};

TEST(CreditsDlg, ScrollsALineInItsPitchPlusOneTicksAndFollowsEntry44WithEntry0) {
  Shown shown;
  CCreditsDlg& dialog = shown.dialog;
  const QFontMetrics system(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  EXPECT_EQ(dialog.lineExtent,
            QSize(system.horizontalAdvance("Product concept:"), system.height()));
  EXPECT_EQ(dialog.scrollTimer.interval(), 20);
  EXPECT_EQ(dialog.lineIndex, 0) << "the first showing starts at entry 0";

  const int pitch = dialog.lineExtent.height();
  shown.TicksToNextLine();
  ASSERT_EQ(dialog.lineIndex, 1);
  int inked = 0;
  for (int line = 1; line < 44; ++line) {
    ASSERT_EQ(shown.TicksToNextLine(), pitch + 1) << line;
    if (line != 20) continue;
    // The names are really there: dark pixels in the rectangle, as the screen shows it.
    const QImage screen = dialog.screen()->grabWindow(dialog.winId()).toImage();
    for (int y = dialog.scrollRect.top(); y <= dialog.scrollRect.bottom(); ++y)
      for (int x = dialog.scrollRect.left(); x <= dialog.scrollRect.right(); ++x)
        if (qGray(screen.pixel(x, y)) < 100) ++inked;
  }
  EXPECT_GT(inked, 200);
  ASSERT_EQ(dialog.lineIndex, 44);
  shown.TicksToNextLine();
  EXPECT_EQ(dialog.lineIndex, 0) << "entries 45 and 46 are never reached";
}

TEST(CreditsDlg, ARepaintTallerThanFourPixelsStartsAgainAtEntry0AndDrawsThePicture) {
  Shown shown;
  CCreditsDlg& dialog = shown.dialog;
  while (dialog.lineIndex < 5) shown.TicksToNextLine();

  dialog.repaint(QRect(0, 0, 100, 4));
  EXPECT_EQ(dialog.lineIndex, 5) << "a strip of 4 rows is a scroll strip";
  dialog.repaint(QRect(0, 0, 100, 5));
  EXPECT_EQ(dialog.lineIndex, 0);

  // The picture, by its centre at (200, 40) in dialog units.
  const QImage shot = dialog.grab().toImage();
  const QImage picture = QImage(":/bitmaps/199.png").convertToFormat(QImage::Format_ARGB32);
  const QPoint centre = MapDialogRect(dialog, 200, 40, 1, 1).topLeft();
  const QPoint corner = centre - QPoint(picture.width() / 2, picture.height() / 2);
  int matched = 0, opaque = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      if ((picture.pixel(x, y) & 0xFFFFFF) == 0xFF00FF) continue;
      ++opaque;
      if (shot.pixel(corner + QPoint(x, y)) == picture.pixel(x, y)) ++matched;
    }
  EXPECT_GT(opaque, 0);
  EXPECT_EQ(matched, opaque);
}

QKeyEvent Keys(Qt::KeyboardModifiers modifiers) {
  return QKeyEvent(QEvent::KeyPress, Qt::Key_T, modifiers);
}

// The frame is never shown: the accelerator must work from whichever window of the program has
// the keyboard, and a second request while the Credits show is dropped.
TEST(FrameCredits, CtrlAltShiftTInAnyWindowOpensTheCreditsOnceAtATime) {
  test::TempDir dir;
  auto session =
      test::OpenBay(dir, R"({"drives": [{"index": 0, "identify": {"model": "M", "cylinders": 100},
                           "smart": {}}]})");
  MonitorState state;
  CMainFrame frame(*session, state, std::string());
  QWidget someWindow;  // the drive information window, say
  someWindow.show();

  int openDuring = -1;
  test::DialogAnswerer answerer([&](QDialog* shown) {
    openDuring = frame.loop().creditsOpen;
    // Both ways in once more, while the Credits show: neither opens a second copy.
    frame.ShowCredits();
    QKeyEvent again = Keys(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    QApplication::sendEvent(shown, &again);
    QApplication::processEvents();
    shown->done(1);
  });
  for (Qt::KeyboardModifiers near :
       {Qt::ControlModifier | Qt::ShiftModifier, Qt::ControlModifier | Qt::AltModifier,
        Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier}) {
    QKeyEvent press = Keys(near);
    QApplication::sendEvent(&someWindow, &press);
  }
  QApplication::processEvents();
  EXPECT_TRUE(answerer.seen.empty()) << "other combinations open nothing";

  QKeyEvent press = Keys(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  QApplication::sendEvent(&someWindow, &press);
  EXPECT_EQ(answerer.seen, std::vector<QString>{"dv::CCreditsDlg"});
  EXPECT_EQ(openDuring, 1);
  EXPECT_EQ(frame.loop().creditsOpen, 0);

  frame.OnTrayNotify(TRAY_ICON_ID, WM_RBUTTONDBLCLK);
  EXPECT_EQ(answerer.seen.size(), 2u)
      << "again after it closed, from the icon's right double-click";
}

}  // namespace
}  // namespace dv

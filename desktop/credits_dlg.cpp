/*
 * Scrolls a list of credit lines upward through a fixed rectangle, one pixel row per timer tick.
 * OnInitDialog builds the list, fixes the rectangle, measures the line pitch and starts the timer.
 * Each tick scrolls the rectangle's pixels up and at once repaints the freed bottom row.
 * paintEvent advances lineOffset and lineIndex on every paint it receives, then draws the matching
 * pixel row of the current line. A paint taller than the strip limit instead restarts the list and
 * draws the picture.
 */
#include "desktop/credits_dlg.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include "ui/dialog_units.h"
#include "ui/transparent_bitmap.h"

namespace dv {
namespace {

constexpr int MAKER_PICTURE = 199;

// The font of a plain drawing surface, not the dialog's: the list is measured and drawn in it.
QFont SystemFont() {
  return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

}  // namespace

// Each name gets four leading spaces, and blank entries are two spaces.
QStringList CreditLines() {
  const QString blank = QStringLiteral("  ");
  auto name = [](const char* person) {
    return QStringLiteral("    ") + QString::fromLatin1(person);
  };
  const QString mara = name("Mara Lindqvist"), tobias = name("Tobias Renner"),
                ilse = name("Ilse Okafor"), jonah = name("Jonah Petrescu"),
                wen = name("Wen Haldane"), priya = name("Priya Castellan"),
                oskar = name("Oskar Vilanova"), ruth = name("Ruth Amberley"),
                dario = name("Dario Feld"), lena = name("Lena Moravec"),
                sami = name("Sami Ortolan"), greta = name("Greta Hollis"),
                felix = name("Felix Brandauer"), nadia = name("Nadia Quenneville"),
                aurelio = name("Aurelio Stamm");
  // Thirty-six entries are written out here. The loop below pads the list with eleven blanks to
  // reach 47.
  QStringList lines = {
      QStringLiteral("Product concept:"),
      mara,
      blank,
      QStringLiteral("Design:"),
      mara,
      tobias,
      ilse,
      jonah,
      blank,
      QStringLiteral("Project Manager:"),
      felix,
      blank,
      QStringLiteral("Programming by:"),
      ilse,
      aurelio,
      blank,
      QStringLiteral("Technical assistance from:"),
      wen,
      oskar,
      jonah,
      priya,
      ruth,
      blank,
      QStringLiteral("Documentation:"),
      mara,
      tobias,
      blank,
      QStringLiteral("Diskvigil:"),
      mara,
      dario,
      lena,
      nadia,
      blank,
      QStringLiteral("Guinea Pigs:"),
      sami,
      greta,
  };
  while (lines.size() < 47) lines << blank;
  return lines;
}

CCreditsDlg::CCreditsDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Credits"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  // The size is fixed and converted from dialog units to pixels.
  setFixedSize(MapDialogRect(*this, 0, 0, 239, 122).size());
  doneButton = new QPushButton(QStringLiteral("&Done"), this);
  doneButton->setDefault(true);
  doneButton->setGeometry(MapDialogRect(*this, 196, 103, 38, 14));
  connect(doneButton, &QPushButton::clicked, this, &QDialog::accept);
  scrollTimer.setInterval(CREDITS_SCROLL_MS);
  connect(&scrollTimer, &QTimer::timeout, this, [this] { OnTimer(TIMER_CREDITS_SCROLL); });
  OnInitDialog();
}

void CCreditsDlg::OnInitDialog() {
  creditLines = CreditLines();
  // The corner points are inclusive: 180 pixels wide and 160 high, with the bottom row at y 179.
  scrollRect = QRect(QPoint(20, 20), QPoint(199, 179));
  lineIndex = 0;
  const QFontMetrics metrics(SystemFont());
  lineExtent = QSize(metrics.horizontalAdvance(creditLines[0]), metrics.height());
  lineOffset = 0;
  scrollTimer.start();
}

void CCreditsDlg::OnTimer(unsigned identifier) {
  if (identifier != TIMER_CREDITS_SCROLL) return;
  // Moves only the pixels inside the rectangle, one row up.
  scroll(0, -1, scrollRect);
  // Paints what the scroll left to paint, now: the freed bottom row.
  repaint(QRect(scrollRect.left(), scrollRect.bottom(), scrollRect.width(), 1));
}

void CCreditsDlg::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  // The offset runs from 1 up to the line height, one step per paint. With a height of 16, offsets
  // 1 to 16 show the line, then the offset drops to 0 and the index moves to the next line.
  if (lineOffset == lineExtent.height()) {
    lineOffset = 0;
    lineIndex = (lineIndex + 1) % CREDITS_SHOWN_LINES;
  } else {
    ++lineOffset;
  }
  QPainter painter(this);
  const QRect area = event->rect();
  if (area.height() > CREDITS_STRIP_LIMIT) {
    lineIndex = 0;
    DrawTransparentBitmap(200, 40, MAKER_PICTURE, painter, *this);
    return;
  }
  // Clipping to the area limits drawing to the freed row. The opaque white background makes that
  // row overwrite whatever pixels were there.
  painter.setClipRect(area);
  painter.setFont(SystemFont());
  painter.setPen(Qt::black);
  painter.setBackgroundMode(Qt::OpaqueMode);
  painter.setBackground(Qt::white);
  // Placed by its top-left corner: each tick shows one more pixel row of the line.
  const int top = scrollRect.bottom() + 1 - lineOffset;
  // The text's top is 180 minus the offset, so offset 1 puts its top at 179. Only the line's first
  // pixel row then falls inside the one-row area.
  painter.drawText(QRect(scrollRect.left(), top, scrollRect.width(), lineExtent.height()),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, creditLines[lineIndex]);
}

}  // namespace dv

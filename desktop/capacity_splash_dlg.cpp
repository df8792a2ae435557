/*
 * Shows a frameless window that closes itself after a single-shot timer or a left click, whichever
 * comes first. The constructor lays out a hidden label and edit pair for free and used space per
 * drive position in dialog units. OnInitDialog then shows the pairs of present drives and fills
 * the percentage arrays, which DoDataExchange hands to the edits. paintEvent reads the used share
 * from the table again on each paint and draws it as a stack of pies. It does not use the stored
 * percentages.
 */
#include "desktop/capacity_splash_dlg.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/data_exchange.h"
#include "ui/dialog_text_fit.h"
#include "ui/dialog_units.h"
#include "ui/gdi_pie.h"
#include "ui/pie_share.h"
#include "ui/transparent_bitmap.h"

namespace dv {
namespace {

// With a radius of 70 about y 132.5, the pie's start point lies at 202.5, which the int cast in
// paintEvent turns into 202.
constexpr int LOGO_BITMAP = 202;
constexpr int PIE_LAYERS = 20;
constexpr int PIE_RADIUS = 70;  // of the circle the share point lies on, in pixels
constexpr double PIE_POINT_CENTRE_Y = 132.5;

// Edits are read-only and stay hidden until OnInitDialog finds a drive at their position.
QLineEdit* MakeEdit(QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setReadOnly(true);
  edit->setAlignment(Qt::AlignRight);
  edit->hide();
  return edit;
}

QLabel* MakeLabel(const char* text, QWidget* parent) {
  auto* label = new QLabel(QString::fromLatin1(text), parent);
  label->hide();
  return label;
}

}  // namespace

CCapacitySplashDlg::CCapacitySplashDlg(CDriveTable& table, QWidget* parent)
    : QDialog(parent), table_(table) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setFixedSize(MapDialogRect(*this, 0, 0, 348, 146).size());
  // The columns are 80 dialog units apart: column 0 starts at x 42 and column 1 at 122. Each edit
  // begins just after its 18-unit-wide label.
  for (int i = 0; i < DRIVE_COUNT; ++i) {
    const int x = 42 + 80 * i;
    freeLabel[i] = MakeLabel("Free", this);
    freeLabel[i]->setGeometry(MapDialogRect(*this, x, 116, 18, 8));
    freeEdit[i] = MakeEdit(this);
    freeEdit[i]->setGeometry(MapDialogRect(*this, x + 18, 114, 22, 12));
    usedLabel[i] = MakeLabel("Used", this);
    usedLabel[i]->setGeometry(MapDialogRect(*this, x, 131, 18, 8));
    usedEdit[i] = MakeEdit(this);
    usedEdit[i]->setGeometry(MapDialogRect(*this, x + 18, 129, 22, 12));
  }
  // Single-shot, so it fires once only. OnInitDialog starts it, and OnTimer closes the window on
  // that one tick.
  splashTimer_.setSingleShot(true);
  splashTimer_.setInterval(SPLASH_PERIOD_MS);
  connect(&splashTimer_, &QTimer::timeout, this, [this] { OnTimer(TIMER_SPLASH); });
  OnInitDialog();
  FitDialogToTexts(*this);
}

void CCapacitySplashDlg::OnInitDialog() {
  for (int i = 0; i < DRIVE_COUNT; ++i) {
    if (!table_.drives[i].present) continue;
    freeEdit[i]->show();
    freeLabel[i]->show();
    usedEdit[i]->show();
    usedLabel[i]->show();
    // Free is derived as the rest of 100, so used 37 gives free 63. Positions without a drive keep
    // 0 in both arrays, and their edits stay hidden.
    usedPercent[i] = table_.DriveUsedPercent(i);
    freePercent[i] = 100 - usedPercent[i];
  }
  splashTimer_.start();
  // Runs after both arrays are filled, so the edits receive the values computed above.
  UpdateData(false, [this](DataExchange& dx) { DoDataExchange(dx); });
}

void CCapacitySplashDlg::DoDataExchange(DataExchange& dx) {
  for (int i = 0; i < DRIVE_COUNT; ++i) {
    dx.Text(freeEdit[i], freePercent[i]);
    dx.Text(usedEdit[i], usedPercent[i]);
  }
}

// Any identifier other than TIMER_SPLASH leaves the window open.
void CCapacitySplashDlg::OnTimer(unsigned identifier) {
  if (identifier == TIMER_SPLASH) done(1);
}

// Presses on the edits stay with the edits; a press anywhere else on the window closes it.
void CCapacitySplashDlg::mousePressEvent(QMouseEvent* event) {
  QDialog::mousePressEvent(event);
  if (event->button() == Qt::LeftButton) done(1);
}

void CCapacitySplashDlg::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  DrawTransparentBitmap(170, 22, LOGO_BITMAP, painter, *this);
  const QBrush freeBrush(QColor(0, 0, 255));
  const QBrush usedBrush(QColor(255, 0, 0));
  painter.setPen(QPen(Qt::black, 1));
  for (int i = 0; i < DRIVE_COUNT; ++i) {
    if (!table_.drives[i].present) continue;
    // Pie centres are 100 pixels apart: drive 0 at x 100, drive 1 at 200. Each ellipse spans 30
    // pixels either side of its centre.
    const int c = 100 + 100 * i;
    const int used = table_.DriveUsedPercent(i);
    const int free = 100 - used;
    const QPoint start(c, static_cast<int>(PIE_POINT_CENTRE_Y + PIE_RADIUS));
    // The end of the free slice is where the free share falls on the circle of radius 70 about (c,
    // 132.5).
    const QPoint end = PieSharePoint(free, c, PIE_POINT_CENTRE_Y, PIE_RADIUS);
    // From the bottom layer up, each two pixels higher: the stack reads as a cylinder whose top
    // is the last ellipse.
    for (int k = 0; k < PIE_LAYERS; ++k) {
      const QPoint lift(0, -2 * k);
      painter.setBrush(freeBrush);
      // Both slices use the same ellipse and the same two points in swapped order, so together
      // they fill the whole ellipse. Layer 19, the top one, spans y 72 to 117.
      Pie(painter, c - 30, 110 - 2 * k, c + 30, 155 - 2 * k, start + lift, end + lift);
      painter.setBrush(usedBrush);
      Pie(painter, c - 30, 110 - 2 * k, c + 30, 155 - 2 * k, end + lift, start + lift);
    }
  }
}

}  // namespace dv

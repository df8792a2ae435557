/*
 * A tab-focusable button of fixed size that keeps only its id and leaves all its painting to the
 * shared DriveSelector.
 */
#include "ui/drive_button.h"

#include <QPainter>

#include "ui/drive_selector.h"
#include "ui/sheet_geometry.h"

namespace dv {

CDriveButton::CDriveButton(DriveSelector& selector, int buttonId, QWidget* parent)
    : QAbstractButton(parent), selector_(selector), buttonId_(buttonId) {
  // Button 1092 is drive 2 and gets "&2", so Alt+2 presses it.
  setText(QStringLiteral("&%1").arg(buttonId - DRIVE_BUTTON_ID));
  setFocusPolicy(Qt::TabFocus);
}

QSize CDriveButton::sizeHint() const {
  return QSize(DRIVE_BUTTON_WIDTH, DRIVE_BUTTON_HEIGHT);
}

void CDriveButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  selector_.DrawButton(buttonId_, isDown(), painter);
}

}  // namespace dv

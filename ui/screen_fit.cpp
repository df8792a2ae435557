/*
 * Decides whether a fixed-size dialog fits the room its screen leaves. When it does not, the
 * dialog's direct children move onto a canvas inside a scroll area. WindowRoom reads the room
 * through a probe that can be replaced. The two-argument FitToScreen works from the dialog's
 * current size and child geometry, so it must run after the controls are placed and the size is
 * fixed.
 */
#include "ui/screen_fit.h"

#include <QDialog>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace dv {

std::function<QSize(const QWidget&)>& WindowRoomProbe() {
  static std::function<QSize(const QWidget&)> probe = [](const QWidget& window) {
    const QScreen* screen = window.screen();
    // Without a screen the room is as large as a widget can be, so no dialog is ever wrapped.
    if (!screen) return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return screen->availableGeometry().size() - QSize(WINDOW_FRAME_WIDTH, WINDOW_FRAME_HEIGHT);
  };
  return probe;
}

QSize WindowRoom(const QWidget& window) {
  return WindowRoomProbe()(window);
}

QWidget* FitToScreen(QDialog& dialog, QSize room) {
  const QSize size = dialog.size();
  if (size.width() <= room.width() && size.height() <= room.height()) return &dialog;
  auto* canvas = new QWidget;
  canvas->setFixedSize(size);
  // The dialog's font, so that whatever maps dialog units on a control finds the same units.
  canvas->setFont(dialog.font());
  // Only direct children move, and their own children go with them. Whether each one is hidden,
  // and where it is, are read before reparenting, because setParent leaves a widget hidden. The
  // scroll area is made after this loop, so it stays on the dialog.
  for (QWidget* control : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const bool shown = !control->isHidden();
    const QRect place = control->geometry();
    control->setParent(canvas);
    control->setGeometry(place);
    control->setVisible(shown);
  }
  auto* scroller = new QScrollArea(&dialog);
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setWidget(canvas);
  const QSize bar(scroller->verticalScrollBar()->sizeHint().width(),
                  scroller->horizontalScrollBar()->sizeHint().height());
  // Room for a scroll bar across where the other direction scrolls.
  QSize shown(std::min(size.width(), room.width()), std::min(size.height(), room.height()));
  // Example: a 700 x 900 dialog in 1000 x 750 room, with a bar 15 pixels wide. Only the height
  // overflows, so the width becomes min(715, 1000) = 715 and the height 750.
  if (size.height() > room.height())
    shown.setWidth(std::min(size.width() + bar.width(), room.width()));
  if (size.width() > room.width())
    shown.setHeight(std::min(size.height() + bar.height(), room.height()));
  dialog.setFixedSize(shown);
  scroller->setGeometry(dialog.rect());
  scroller->show();
  return canvas;
}

QWidget* FitToScreen(QDialog& dialog) {
  return FitToScreen(dialog, WindowRoom(dialog));
}

}  // namespace dv

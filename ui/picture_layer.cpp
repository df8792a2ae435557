#include "ui/picture_layer.h"

#include <QEvent>
#include <QPainter>

namespace dv {

PictureLayer::PictureLayer(QWidget& dialog, std::function<void(QPainter&)> paint)
    : QWidget(&dialog), paint_(std::move(paint)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  setGeometry(dialog.rect());
  raise();
  dialog.installEventFilter(this);
}

void PictureLayer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint_(painter);
}

bool PictureLayer::event(QEvent* event) {
  // Moved onto another surface (a scroll area's canvas): it follows that one's size from now on.
  if (event->type() == QEvent::ParentChange && parentWidget()) {
    parentWidget()->installEventFilter(this);
    setGeometry(parentWidget()->rect());
  }
  return QWidget::event(event);
}

bool PictureLayer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent()) {
    if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // A control made later would lie above the layer.
    if (event->type() == QEvent::ChildAdded) raise();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace dv

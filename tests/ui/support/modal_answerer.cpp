/*
 * Answers message boxes by polling the active modal widget every 10 ms. Look records each box
 * once, then clicks the button named by the next queued answer, or sends Escape when the queue is
 * empty or the box lacks that button. WaitUntil spins the event loop so those timer ticks run
 * while a test waits.
 */
#include "support/modal_answerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QThread>

namespace dv::test {

ModalAnswerer::ModalAnswerer(std::deque<QMessageBox::StandardButton> answers)
    : answers_(std::move(answers)) {
  connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::Look);
  timer_.start(10);
}

void ModalAnswerer::Look() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  // The property marks a box as handled, so a box still on top at the next tick is neither
  // recorded nor answered twice.
  if (!box || !box->isVisible() || box->property("dvAnswered").toBool()) return;
  box->setProperty("dvAnswered", true);
  SeenBox entry;
  entry.title = box->windowTitle();
  entry.text = box->text();
  entry.icon = box->icon();
  if (auto* buttons = box->findChild<QDialogButtonBox*>())
    for (QAbstractButton* shown : buttons->buttons()) entry.buttons << shown->text().remove('&');
  entry.hasOwner = box->parentWidget() != nullptr;
  entry.applicationModal = box->windowModality() == Qt::ApplicationModal;
  seen.push_back(entry);
  QAbstractButton* button = nullptr;
  if (!answers_.empty()) {
    button = box->button(answers_.front());
    answers_.pop_front();
  }
  if (button) {
    button->click();
  } else {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(box, &escape);
  }
  // The count passed is the number of boxes recorded so far, this one included.
  if (afterAnswer) afterAnswer(seen.size());
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  // The condition is checked before the clock, so a condition already true succeeds even with a
  // zero timeout.
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

}  // namespace dv::test

// Answers the program's own modal dialogs as a user would: each QDialog that comes to the top of
// the modal stack (message boxes are ModalAnswerer's) is handed once to `answer`, which looks at
// it and closes it. The answer runs from a fresh zero-time timer, so a dialog it opens in turn
// (a nested warning, say) is answered too instead of hanging the test.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

namespace dv::test {

class DialogAnswerer : public QObject {
 public:
  explicit DialogAnswerer(std::function<void(QDialog*)> answer) : answer_(std::move(answer)) {
    connect(&timer_, &QTimer::timeout, this, &DialogAnswerer::Look);
    timer_.start(10);
  }

  // The class names of the dialogs answered, in order.
  std::vector<QString> seen;

 private:
  void Look() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || qobject_cast<QMessageBox*>(dialog) || !dialog->isVisible() ||
        dialog->property("dvDialogAnswered").toBool())
      return;
    dialog->setProperty("dvDialogAnswered", true);
    seen.push_back(QString::fromLatin1(dialog->metaObject()->className()));
    QPointer<QDialog> guarded(dialog);
    QTimer::singleShot(0, this, [this, guarded] {
      if (guarded) answer_(guarded);
    });
  }

  std::function<void(QDialog*)> answer_;
  QTimer timer_;
};

}  // namespace dv::test

// Answers the modal boxes a test opens, as a user would: each one that shows is recorded and
// answered with the next button of the list, or with the Escape key once the list is empty.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

namespace dv::test {

struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;  // the buttons' texts without their mnemonic marks
  bool hasOwner = false;
  bool applicationModal = false;
};

class ModalAnswerer : public QObject {
 public:
  explicit ModalAnswerer(std::deque<QMessageBox::StandardButton> answers = {});

  std::vector<SeenBox> seen;
  // Called after each answer, with the number of boxes answered so far.
  std::function<void(std::size_t)> afterAnswer;

 private:
  void Look();

  std::deque<QMessageBox::StandardButton> answers_;
  QTimer timer_;
};

// Runs the event loop until `done` holds or `timeoutMs` has passed; whether `done` held.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

}  // namespace dv::test

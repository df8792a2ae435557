// A key combination that runs a command of the program from whichever of its windows has the
// keyboard. The monitor's frame is never shown, so a shortcut bound to it would never fire; this
// one listens to every key press the application receives.
#pragma once

#include <QKeyCombination>
#include <QObject>

#include <functional>

namespace dv {

class KeyAccelerator : public QObject {
 public:
  // Listens from construction to destruction; the key press that matches goes nowhere else.
  KeyAccelerator(QKeyCombination keys, std::function<void()> command);
  ~KeyAccelerator() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QKeyCombination keys_;
  std::function<void()> command_;
};

}  // namespace dv

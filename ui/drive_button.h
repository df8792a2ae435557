// One drive button under the pages: a 36 × 44 picture button that the drive selector paints.
// Its text is "&0" to "&3", so Alt with the drive's digit presses it.
#pragma once

#include <QAbstractButton>

namespace dv {

class DriveSelector;

class CDriveButton : public QAbstractButton {
 public:
  CDriveButton(DriveSelector& selector, int buttonId, QWidget* parent);

  int ButtonId() const { return buttonId_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  DriveSelector& selector_;
  int buttonId_;
};

}  // namespace dv

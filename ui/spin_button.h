// An up-down control beside a buddy edit, as the Configure page's hours and minutes use: its
// arrows (and the Up and Down keys in the buddy) step the number in the buddy, faster the longer
// an arrow is held, wrapping past either end of the range. The buddy itself accepts any text;
// the control writes plain integers into it, which the buddy reports as a change of its text.
#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include <vector>

class QLineEdit;
class QToolButton;

namespace dv {

// After an arrow has been held for the seconds of the entries before it, an entry's step
// applies for its own seconds; the last entry's step applies from then on.
struct UDACCEL {
  int nSec;
  int nInc;
};

// The step for an arrow held `heldMs` milliseconds.
int AcceleratedStep(const std::vector<UDACCEL>& accel, qint64 heldMs);

// The position after moving `delta` from `position` within lower to upper: past an end it lands
// on the other end when `wrap` is set, else it stops at the end.
int SpinPosition(int position, int delta, int lower, int upper, bool wrap);

class CSpinButtonCtrl : public QWidget {
 public:
  explicit CSpinButtonCtrl(QWidget* parent = nullptr);

  void SetRange(int lower, int upper);
  void SetAccel(const std::vector<UDACCEL>& accel) { accel_ = accel; }
  // Makes `buddy` the edit the control steps and moves the control to its right edge, inside it.
  void SetBuddy(QLineEdit* buddy);
  // Moves to `position` (held within the range) and writes it into the buddy.
  void SetPos(int position);
  // The buddy's number when it holds one, else the last position set.
  int GetPos() const;

  // One step up (+1) or down (-1), the arrow having been held `heldMs` milliseconds.
  void Step(int direction, qint64 heldMs = 0);

  QToolButton* upButton;
  QToolButton* downButton;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void AlignWithBuddy();

  QLineEdit* buddy_ = nullptr;
  int lower_ = 0;
  int upper_ = 100;
  int position_ = 0;
  std::vector<UDACCEL> accel_;
  QElapsedTimer held_;
};

}  // namespace dv

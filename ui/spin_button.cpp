/*
 * Implements an up-down control. Its two tool buttons and the buddy's Up and Down keys all call
 * Step, which picks a step from how long the press has lasted and writes the wrapped result into
 * the buddy. The press time is kept in one elapsed timer, restarted on each new press. The
 * position is read back from the buddy's text on every step, so a number typed into the buddy
 * becomes the next step's start.
 */
#include "ui/spin_button.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

#include "ui/data_exchange.h"

namespace dv {

int AcceleratedStep(const std::vector<UDACCEL>& accel, qint64 heldMs) {
  if (accel.empty()) return 1;
  qint64 stageEnd = 0;
  for (const UDACCEL& entry : accel) {
    // Stages add up. With entries {2 s, 1} and {3 s, 5}: a hold of 1500 ms gives 1; 4000 ms gives
    // 5, its stage ending at 5000; 6000 ms lies past every stage and takes the last entry's 5.
    stageEnd += qint64{entry.nSec} * 1000;
    if (heldMs < stageEnd) return entry.nInc;
  }
  return accel.back().nInc;
}

int SpinPosition(int position, int delta, int lower, int upper, bool wrap) {
  // Summed in long long, so a delta near the int limits cannot overflow before the comparison.
  const long long moved = static_cast<long long>(position) + delta;
  // Wrapping jumps to the far end only from the near end itself. In 0..100, +10 from 95 gives 100,
  // and only the next step up gives 0.
  if (moved > upper) return wrap ? (position >= upper ? lower : upper) : upper;
  if (moved < lower) return wrap ? (position <= lower ? upper : lower) : lower;
  return static_cast<int>(moved);
}

CSpinButtonCtrl::CSpinButtonCtrl(QWidget* parent)
    : QWidget(parent), upButton(new QToolButton(this)), downButton(new QToolButton(this)) {
  const struct {
    QToolButton* button;
    Qt::ArrowType arrow;
    int direction;
  } arrows[] = {{upButton, Qt::UpArrow, 1}, {downButton, Qt::DownArrow, -1}};
  for (const auto& a : arrows) {
    a.button->setArrowType(a.arrow);
    a.button->setAutoRepeat(true);
    a.button->setFocusPolicy(Qt::NoFocus);
    connect(a.button, &QToolButton::pressed, this, [this] { held_.start(); });
    connect(a.button, &QToolButton::clicked, this,
            [this, d = a.direction] { Step(d, held_.isValid() ? held_.elapsed() : 0); });
  }
}

void CSpinButtonCtrl::SetRange(int lower, int upper) {
  lower_ = std::min(lower, upper);
  upper_ = std::max(lower, upper);
  // Reversed bounds are accepted. The current position is pulled into the new range but not
  // written to the buddy.
  position_ = std::clamp(position_, lower_, upper_);
}

void CSpinButtonCtrl::SetBuddy(QLineEdit* buddy) {
  if (buddy_) buddy_->removeEventFilter(this);
  buddy_ = buddy;
  if (!buddy_) return;
  buddy_->installEventFilter(this);
  AlignWithBuddy();
}

void CSpinButtonCtrl::AlignWithBuddy() {
  // Placed only when both widgets share a parent, since the edit's geometry is in that parent's
  // coordinates.
  if (!buddy_ || buddy_->parentWidget() != parentWidget()) return;
  const QRect edit = buddy_->geometry();
  const int w = width();
  setGeometry(edit.right() + 1 - w, edit.top(), w, edit.height());
  raise();
  // The number keeps clear of the arrows.
  buddy_->setTextMargins(0, 0, w, 0);
}

void CSpinButtonCtrl::SetPos(int position) {
  position_ = std::clamp(position, lower_, upper_);
  if (buddy_) buddy_->setText(QString::number(position_));
}

int CSpinButtonCtrl::GetPos() const {
  if (buddy_)
    if (const std::optional<int32_t> number = ParseDialogInteger(buddy_->text()))
      return std::clamp(*number, lower_, upper_);
  return position_;
}

void CSpinButtonCtrl::Step(int direction, qint64 heldMs) {
  const int step = AcceleratedStep(accel_, heldMs);
  SetPos(SpinPosition(GetPos(), direction * step, lower_, upper_, true));
}

bool CSpinButtonCtrl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == buddy_) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
        // Key autorepeat keeps the first press's timer running, so holding the key accelerates
        // like holding an arrow.
        if (!key->isAutoRepeat()) held_.start();
        Step(key->key() == Qt::Key_Up ? 1 : -1, held_.isValid() ? held_.elapsed() : 0);
        // Consumed, so the edit does not also act on the key.
        return true;
      }
    } else if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
      AlignWithBuddy();
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CSpinButtonCtrl::resizeEvent(QResizeEvent*) {
  // With an odd height the down button gets the extra pixel.
  const int half = height() / 2;
  upButton->setGeometry(0, 0, width(), half);
  downButton->setGeometry(0, half, width(), height() - half);
}

}  // namespace dv

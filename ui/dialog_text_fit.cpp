#include "ui/dialog_text_fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTextDocument>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace dv {

namespace {

constexpr const char* SCALE_PROPERTY = "dvDialogWidthScale";
constexpr double MAX_SCALE = 4.0 / 3.0;

// The width a control needs to show its text on one line; 0 for one whose text is not its own to
// keep on one line (wrapped, rich, empty, or not text at all).
int NeededWidth(const QWidget& control) {
  if (const auto* label = qobject_cast<const QLabel*>(&control)) {
    if (label->wordWrap() || label->text().isEmpty() || label->textFormat() == Qt::RichText)
      return 0;
    return label->sizeHint().width();
  }
  if (qobject_cast<const QCheckBox*>(&control) || qobject_cast<const QRadioButton*>(&control))
    return static_cast<const QAbstractButton&>(control).text().isEmpty()
               ? 0
               : control.sizeHint().width();
  if (const auto* button = qobject_cast<const QPushButton*>(&control)) {
    // Not the size hint: styles give every push button a minimum width of their own.
    QString text = button->text();
    text.remove(QLatin1Char('&'));
    if (text.isEmpty()) return 0;
    return button->fontMetrics().horizontalAdvance(text) +
           2 * button->fontMetrics().averageCharWidth();
  }
  return 0;
}

int LongestLineWidth(const QPlainTextEdit& edit) {
  int longest = 0;
  const QFontMetrics metrics(edit.font());
  for (const QString& line : edit.toPlainText().split(QLatin1Char('\n')))
    longest = std::max(longest, metrics.horizontalAdvance(line));
  // The frame and the document's margin on both sides, room for the cursor, and for the scroll
  // bar that a box with more lines than it shows (or that ends in blank lines) puts beside them.
  const int margins =
      2 * edit.frameWidth() + 2 * static_cast<int>(std::ceil(edit.document()->documentMargin()));
  const int scrollBar = edit.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                            ? 0
                            : edit.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &edit);
  return longest + margins + 2 + scrollBar;
}

}  // namespace

double DialogWidthScale(const QWidget& dialog) {
  const QVariant scale = dialog.property(SCALE_PROPERTY);
  return scale.isValid() ? scale.toDouble() : 1.0;
}

int StretchAcross(int pixels, double scale) {
  return static_cast<int>(std::lround(pixels * scale));
}

double TextShortfall(const QWidget& dialog, const std::vector<const QPlainTextEdit*>& keepLines) {
  double scale = 1.0;
  auto require = [&scale](int needed, int width) {
    if (needed > 0 && width > 0) scale = std::max(scale, static_cast<double>(needed) / width);
  };
  for (const QWidget* control : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    require(NeededWidth(*control), control->width());
  for (const QPlainTextEdit* edit : keepLines) require(LongestLineWidth(*edit), edit->width());
  return std::min(scale, MAX_SCALE);
}

void StretchDialogAcross(QWidget& dialog, double scale) {
  if (scale <= 1.0) return;
  for (QWidget* control : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QRect place = control->geometry();
    const int left = StretchAcross(place.left(), scale);
    const int right = StretchAcross(place.left() + place.width(), scale);
    control->setGeometry(left, place.top(), right - left, place.height());
  }
  const int width = StretchAcross(dialog.width(), scale);
  if (dialog.minimumWidth() == dialog.maximumWidth())
    dialog.setFixedWidth(width);
  else
    dialog.resize(width, dialog.height());
  dialog.setProperty(SCALE_PROPERTY, scale);
}

double FitDialogToTexts(QWidget& dialog, const std::vector<const QPlainTextEdit*>& keepLines) {
  const double scale = TextShortfall(dialog, keepLines);
  StretchDialogAcross(dialog, scale);
  return scale;
}

}  // namespace dv

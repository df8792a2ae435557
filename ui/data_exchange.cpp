/*
 * Implements the two-way exchange. Each step first passes Active, which stops it once an earlier
 * step failed and remembers its control. Filling writes the field into the control; saving parses
 * the control and leaves the field unchanged on refusal. Fail shows the message, marks the
 * exchange failed and focuses the last control, selecting a line edit's text. MinMaxInt and
 * MaxChars check the value the preceding step read and act on that step's control.
 */
#include "ui/data_exchange.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <limits>

#include "ui/message_box.h"

namespace dv {
namespace {

bool IsBlank(QChar c) {
  return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

}  // namespace

// The magnitude may reach max + 1 so that "-2147483648" parses; "2147483648" also gets past the
// loop but fails the check below. The check runs after each digit, so the int64 never overflows.
std::optional<int32_t> ParseDialogInteger(const QString& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
    negative = text[i++] == QLatin1Char('-');
  int64_t magnitude = 0;
  const qsizetype digitsStart = i;
  for (; i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
    magnitude = magnitude * 10 + (text[i].unicode() - '0');
    if (magnitude > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
  }
  // An empty or blank text, or a sign alone such as "-", has no digits and is refused.
  if (i == digitsStart) return std::nullopt;
  while (i < n && IsBlank(text[i])) ++i;
  // Trailing text such as "12a" is refused.
  if (i != n) return std::nullopt;
  const int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(value);
}

bool DataExchange::Active(QWidget* control) {
  if (failed_) return false;
  lastControl_ = control;
  return true;
}

void DataExchange::Fail(const QString& message) {
  AfxMessageBox(message, MB_ICONEXCLAMATION);
  failed_ = true;
  if (!lastControl_) return;
  lastControl_->setFocus();
  if (auto* edit = qobject_cast<QLineEdit*>(lastControl_)) edit->selectAll();
}

void DataExchange::Text(QLineEdit* edit, int32_t& value) {
  if (!Active(edit)) return;
  if (!save_) {
    edit->setText(QString::number(value));
    return;
  }
  std::optional<int32_t> number = ParseDialogInteger(edit->text());
  if (!number) return Fail(QString::fromLatin1(PARSE_INT_MESSAGE));
  value = *number;
}

template <typename Unsigned>
void DataExchange::UnsignedText(QLineEdit* edit, Unsigned& value) {
  if (!Active(edit)) return;
  if (!save_) {
    edit->setText(QString::number(value));
    return;
  }
  const QString text = edit->text().trimmed();
  // Both signs are refused before parsing, so "+5" fails. trimmed removes any whitespace, not only
  // blanks and tabs. For uint32, "4294967296" parses but exceeds the maximum and fails.
  bool ok = !text.isEmpty() && text[0] != QLatin1Char('-') && text[0] != QLatin1Char('+');
  const qulonglong number = ok ? text.toULongLong(&ok, 10) : 0;
  if (!ok || number > std::numeric_limits<Unsigned>::max())
    return Fail(QString::fromLatin1(PARSE_UINT_MESSAGE));
  value = static_cast<Unsigned>(number);
}

void DataExchange::Text(QLineEdit* edit, uint32_t& value) {
  UnsignedText(edit, value);
}

void DataExchange::Text(QLineEdit* edit, uint64_t& value) {
  UnsignedText(edit, value);
}

void DataExchange::Text(QLineEdit* edit, QString& value) {
  if (!Active(edit)) return;
  if (save_)
    value = edit->text();
  else
    edit->setText(value);
}

void DataExchange::Text(QPlainTextEdit* edit, QString& value) {
  if (!Active(edit)) return;
  if (save_)
    value = edit->toPlainText();
  else
    edit->setPlainText(value);
}

void DataExchange::Text(QLabel* label, QString& value) {
  if (!Active(label)) return;
  if (save_)
    value = label->text();
  else
    label->setText(value);
}

void DataExchange::Check(QAbstractButton* box, int32_t& value) {
  if (!Active(box)) return;
  if (save_)
    value = box->isChecked() ? 1 : 0;
  else
    box->setChecked(value != 0);
}

// An empty group passes nullptr, so a later Fail focuses nothing. When saving, the last checked
// button wins. When filling, a value outside the group, such as -1, clears every button.
void DataExchange::Radio(std::initializer_list<QAbstractButton*> group, int32_t& value) {
  if (!Active(group.size() ? *group.begin() : nullptr)) return;
  int32_t index = 0;
  if (save_) {
    value = -1;
    for (QAbstractButton* button : group) {
      if (button->isChecked()) value = index;
      ++index;
    }
    return;
  }
  for (QAbstractButton* button : group) {
    // Exclusive buttons refuse to be cleared one by one; the group is set as a whole.
    const bool exclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(index++ == value);
    button->setAutoExclusive(exclusive);
  }
}

// This step skips Active, so lastControl_ is still the control of the preceding Text, and a
// refusal focuses that control.
void DataExchange::MinMaxInt(int32_t value, int32_t min, int32_t max) {
  if (failed_ || !save_) return;
  if (value < min || value > max)
    Fail(QString::fromLatin1(PARSE_INT_RANGE_MESSAGE).arg(min).arg(max));
}

// When filling, only a line edit gets a length limit; for a label nothing is set.
void DataExchange::MaxChars(const QString& value, int count) {
  if (failed_) return;
  if (!save_) {
    if (auto* edit = qobject_cast<QLineEdit*>(lastControl_)) edit->setMaxLength(count);
    return;
  }
  if (value.size() > count) Fail(QString::fromLatin1(PARSE_STRING_SIZE_MESSAGE).arg(count));
}

bool UpdateData(bool saveAndValidate, const std::function<void(DataExchange&)>& exchange) {
  DataExchange dx(saveAndValidate);
  exchange(dx);
  return !dx.failed();
}

}  // namespace dv

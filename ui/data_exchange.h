// Moves a dialog's plain fields into its controls and back. A dialog describes its fields once,
// in one exchange function, and runs it in either direction with UpdateData: filling shows the
// fields; saving reads them back and refuses what a field cannot hold, telling the user with the
// same messages every dialog uses, and leaves the focus on the control to correct.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace dv {

inline constexpr const char* PARSE_INT_MESSAGE = "Please enter an integer.";
inline constexpr const char* PARSE_UINT_MESSAGE = "Please enter a positive integer.";
inline constexpr const char* PARSE_INT_RANGE_MESSAGE = "Please enter an integer between %1 and %2.";
inline constexpr const char* PARSE_STRING_SIZE_MESSAGE = "Please enter no more than %1 characters.";

// The integer a control's text holds: blanks or tabs, an optional sign, at least one decimal
// digit, blanks or tabs, and nothing else; the value must fit 32 bits. Nothing otherwise.
std::optional<int32_t> ParseDialogInteger(const QString& text);

class DataExchange {
 public:
  explicit DataExchange(bool saveAndValidate) : save_(saveAndValidate) {}

  bool saveAndValidate() const { return save_; }
  // A field was refused; every later step of the exchange did nothing.
  bool failed() const { return failed_; }

  // An integer field shown as decimal text in an edit.
  void Text(QLineEdit* edit, int32_t& value);
  // An unsigned field shown as decimal text: digits only, within 32 bits (64 for the second).
  void Text(QLineEdit* edit, uint32_t& value);
  void Text(QLineEdit* edit, uint64_t& value);
  // A text field in a one-line edit, a multi-line edit or a static text.
  void Text(QLineEdit* edit, QString& value);
  void Text(QPlainTextEdit* edit, QString& value);
  void Text(QLabel* label, QString& value);
  // A check box: 0 clear, 1 ticked.
  void Check(QAbstractButton* box, int32_t& value);
  // A group of radio buttons: the index of the checked one, -1 when none is.
  void Radio(std::initializer_list<QAbstractButton*> group, int32_t& value);

  // Refuses, when saving, a value outside min to max. Follows the Text of the control it checks.
  void MinMaxInt(int32_t value, int32_t min, int32_t max);
  // Refuses, when saving, a text of more than `count` characters; when filling, keeps the edit
  // exchanged last from taking more. Follows the Text of the control it checks.
  void MaxChars(const QString& value, int count);

 private:
  template <typename Unsigned>
  void UnsignedText(QLineEdit* edit, Unsigned& value);
  bool Active(QWidget* control);
  void Fail(const QString& message);

  bool save_;
  bool failed_ = false;
  QWidget* lastControl_ = nullptr;
};

// Runs `exchange` in one direction; false when a field was refused (the user has been told and
// the fields after it are unchanged).
bool UpdateData(bool saveAndValidate, const std::function<void(DataExchange&)>& exchange);

}  // namespace dv

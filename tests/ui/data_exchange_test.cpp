// The data exchange between plain fields and controls: what a control's text must hold to be
// taken, and what the user is told when it is refused.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "support/modal_answerer.h"
#include "ui/data_exchange.h"

namespace dv {
namespace {

// Each case pairs a text with what ParseDialogInteger must return for it, nullopt meaning refused:
// blanks and tabs around the number, one sign and leading zeros are taken, while hex, decimals,
// inner blanks, trailing letters and a full-width digit are refused. Values outside int32_t are
// refused rather than wrapped, so 2147483648, one past INT32_MAX, gives nothing.
TEST(ParseDialogInteger, TakesOneSignedDecimalNumberBetweenBlanks) {
  const struct {
    const char* text;
    std::optional<int32_t> value;
  } cases[] = {
      {"12", 12},
      {" \t-7\t ", -7},
      {"+5", 5},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"-", std::nullopt},
      {"12a", std::nullopt},
      {"1 2", std::nullopt},
      {"0x10", std::nullopt},
      {"1.5", std::nullopt},
      {"\xef\xbc\x91", std::nullopt},  // a full-width digit one
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseDialogInteger(QString::fromUtf8(c.text)), c.value) << '"' << c.text << '"';
}

// A dialog with one control of each kind and the fields it shows.
struct Form {
  // The controls are made without a parent, and adding them to a layout on the dialog makes them
  // its children, so the dialog deletes them.
  Form() {
    auto* layout = new QVBoxLayout(&dialog);
    for (QWidget* control :
         std::initializer_list<QWidget*>{hours, name, check, first, second, third, label, notes})
      layout->addWidget(control);
  }
  // The order of calls is the order of exchange. On saving, a refusal stops it there, so later
  // fields such as notes keep their values while earlier ones, like hours when the name is too
  // long, are already written. MinMaxInt and MaxChars check the field read by the Text call just
  // before them.
  void Exchange(DataExchange& dx) {
    dx.Text(hours, fields.hours);
    dx.MinMaxInt(fields.hours, 0, 23);
    dx.Text(name, fields.name);
    dx.MaxChars(fields.name, 60);
    dx.Check(check, fields.check);
    // The choice is the checked button's place in the list: 2 checks the third, checking the first
    // reads back 0, and -1 leaves all three unchecked.
    dx.Radio({first, second, third}, fields.choice);
    dx.Text(label, fields.label);
    dx.Text(notes, fields.notes);
  }
  // With save true the controls are read into the fields, and false comes back on the first
  // refusal; with save false the fields fill the controls.
  bool Update(bool save) {
    return UpdateData(save, [this](DataExchange& dx) { Exchange(dx); });
  }

  // These defaults are what the first fill puts in the controls; check 1 shows as checked.
  struct Fields {
    int32_t hours = 7;
    QString name = QStringLiteral("Drive 0");
    int32_t check = 1;
    int32_t choice = 2;
    QString label = QStringLiteral("label");
    QString notes = QStringLiteral("line one\nline two");
  } fields;
  QDialog dialog;
  QLineEdit* hours = new QLineEdit;
  QLineEdit* name = new QLineEdit;
  QCheckBox* check = new QCheckBox;
  QRadioButton* first = new QRadioButton;
  QRadioButton* second = new QRadioButton;
  QRadioButton* third = new QRadioButton;
  QLabel* label = new QLabel;
  QPlainTextEdit* notes = new QPlainTextEdit;
};

TEST(DataExchange, FillsTheControlsAndReadsThemBack) {
  Form form;
  EXPECT_TRUE(form.Update(false));
  EXPECT_EQ(form.hours->text(), "7");
  EXPECT_EQ(form.name->text(), "Drive 0");
  EXPECT_EQ(form.name->maxLength(), 60) << "the edit takes no more than the field holds";
  EXPECT_TRUE(form.check->isChecked());
  EXPECT_TRUE(form.third->isChecked());
  EXPECT_EQ(form.label->text(), "label");
  EXPECT_EQ(form.notes->toPlainText(), "line one\nline two");

  // The blanks around 23 are taken, as ParseDialogInteger allows them.
  form.hours->setText(" 23 ");
  form.name->setText("Drive 1");
  form.check->setChecked(false);
  form.first->setChecked(true);
  form.notes->setPlainText("changed");
  // The answerer records any message box shown while it lives; here it must see none.
  test::ModalAnswerer answerer;
  EXPECT_TRUE(form.Update(true));
  EXPECT_EQ(form.fields.hours, 23);
  EXPECT_EQ(form.fields.name, "Drive 1");
  EXPECT_EQ(form.fields.check, 0);
  EXPECT_EQ(form.fields.choice, 0);
  EXPECT_EQ(form.fields.notes, "changed");
  EXPECT_TRUE(answerer.seen.empty()) << "nothing to complain about";

  // A choice of -1 matches no button, so filling the controls clears all three.
  form.fields.choice = -1;
  form.Update(false);
  EXPECT_FALSE(form.first->isChecked() || form.second->isChecked() || form.third->isChecked());
}

TEST(DataExchange, RefusesWhatAFieldCannotHoldWithTheFrameworksMessages) {
  const struct {
    const char* hours;
    const char* name;
    const char* message;
    // The case says which edit the refusal lands on, the hours when true and the name when false.
    bool hoursRefused;  // else the name is
  } cases[] = {
      {"", "x", "Please enter an integer.", true},
      {"abc", "x", "Please enter an integer.", true},
      {"24", "x", "Please enter an integer between 0 and 23.", true},
      {"-1", "x", "Please enter an integer between 0 and 23.", true},
      {"5", "0123456789012345678901234567890123456789012345678901234567890",
       "Please enter no more than 60 characters.", false},
  };
  // A fresh Form for each case starts from the default fields, and showing and activating the
  // dialog lets the refused edit take the focus.
  for (const auto& c : cases) {
    Form form;
    form.dialog.show();
    form.dialog.activateWindow();
    form.hours->setText(c.hours);
    form.name->setText(c.name);  // not yet limited: the edit was never filled
    form.notes->setPlainText("typed");
    test::ModalAnswerer answerer;
    EXPECT_FALSE(form.Update(true)) << c.message;
    ASSERT_EQ(answerer.seen.size(), 1u) << c.message;
    EXPECT_EQ(answerer.seen[0].text, c.message);
    EXPECT_EQ(answerer.seen[0].title, "Diskvigil");
    EXPECT_EQ(answerer.seen[0].icon, QMessageBox::Warning);
    EXPECT_EQ(answerer.seen[0].buttons, QStringList{"OK"});
    // Notes come after hours and name in Exchange, so they keep their default whichever of the two
    // is refused.
    EXPECT_EQ(form.fields.notes, "line one\nline two") << c.message << ": later fields untouched";
    QLineEdit* refused = c.hoursRefused ? form.hours : form.name;
    if (c.hoursRefused) {
      EXPECT_EQ(form.fields.name, "Drive 0") << c.message;
    } else {
      EXPECT_EQ(form.fields.hours, 5) << c.message << ": earlier fields are taken";
      EXPECT_EQ(form.fields.name, QString::fromLatin1(c.name))
          << "the text is read before its check";
    }
    // A refused edit gets the focus with its whole text selected.
    EXPECT_EQ(form.dialog.focusWidget(), refused) << c.message << ": the focus goes to it";
    EXPECT_EQ(refused->selectedText(), refused->text()) << c.message;
  }
}

// A uint32_t field takes 0 to 4294967295 with blanks around it. Any sign, even a plus, an exponent
// or an empty text is refused with the positive-integer message.
TEST(DataExchange, UnsignedFieldsTakeTheirWholeRangeAndRefuseSigns) {
  const struct {
    const char* text;
    std::optional<uint32_t> value;  // nothing: refused with the framework's message
  } cases[] = {
      {"4294967295", 4294967295u},  {" 17 ", 17u},         {"0", 0u},
      {"4294967296", std::nullopt}, {"-1", std::nullopt},  {"+1", std::nullopt},
      {"", std::nullopt},           {"1e3", std::nullopt},
  };
  for (const auto& c : cases) {
    QLineEdit edit;
    uint32_t value = 99;
    UpdateData(false, [&](DataExchange& dx) { dx.Text(&edit, value); });
    EXPECT_EQ(edit.text(), "99");
    edit.setText(QString::fromLatin1(c.text));
    test::ModalAnswerer answerer;
    const bool taken = UpdateData(true, [&](DataExchange& dx) { dx.Text(&edit, value); });
    EXPECT_EQ(taken, c.value.has_value()) << c.text;
    // A refused text leaves the field at the 99 it was filled from.
    EXPECT_EQ(value, c.value.value_or(99)) << c.text;
    if (!c.value) {
      ASSERT_EQ(answerer.seen.size(), 1u) << c.text;
      EXPECT_EQ(answerer.seen[0].text, "Please enter a positive integer.");
    }
  }
}

}  // namespace
}  // namespace dv

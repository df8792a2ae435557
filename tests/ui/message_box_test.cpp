// Message boxes: buttons, icon and caption by style, and what Escape answers.
#include <gtest/gtest.h>

#include "support/modal_answerer.h"
#include "ui/message_box.h"

namespace dv {
namespace {

// Each row gives a style, the button pressed and the result expected. The same text and caption
// are shown in every case.
TEST(MessageBox, ButtonsIconAndCaptionFollowTheStyle) {
  const struct {
    unsigned style;
    QMessageBox::StandardButton press;  // NoButton: the Escape key
    int result;
    QStringList buttons;
    QMessageBox::Icon icon;
  } cases[] = {
      {MB_OK, QMessageBox::Ok, IDOK, {"OK"}, QMessageBox::NoIcon},
      {MB_OK, QMessageBox::NoButton, IDOK, {"OK"}, QMessageBox::NoIcon},
      {MB_OKCANCEL | MB_TASKMODAL, QMessageBox::Ok, IDOK, {"OK", "Cancel"}, QMessageBox::NoIcon},
      {MB_OKCANCEL, QMessageBox::Cancel, IDCANCEL, {"OK", "Cancel"}, QMessageBox::NoIcon},
      {MB_OKCANCEL, QMessageBox::NoButton, IDCANCEL, {"OK", "Cancel"}, QMessageBox::NoIcon},
      {MB_OK | MB_ICONEXCLAMATION, QMessageBox::Ok, IDOK, {"OK"}, QMessageBox::Warning},
      {MB_OK | MB_ICONHAND, QMessageBox::Ok, IDOK, {"OK"}, QMessageBox::Critical},
      {MB_OK | MB_ICONASTERISK, QMessageBox::Ok, IDOK, {"OK"}, QMessageBox::Information},
  };
  for (const auto& c : cases) {
    std::deque<QMessageBox::StandardButton> answers;
    // Escape rows queue no answer, so the answerer starts with an empty queue.
    if (c.press != QMessageBox::NoButton) answers.push_back(c.press);
    // A new answerer for each case, so seen holds only this case's box.
    test::ModalAnswerer answerer(answers);
    EXPECT_EQ(MessageBox(nullptr, "Line one\r\nline two", "Caption", c.style), c.result)
        << "style " << c.style << ", press " << c.press;
    ASSERT_EQ(answerer.seen.size(), 1u);
    QStringList buttons = answerer.seen[0].buttons;
    // Both lists are sorted so that only the set of buttons is compared, not their order.
    buttons.sort();
    QStringList expected = c.buttons;
    expected.sort();
    EXPECT_EQ(buttons, expected) << "style " << c.style;
    EXPECT_EQ(answerer.seen[0].icon, c.icon) << "style " << c.style;
    EXPECT_EQ(answerer.seen[0].title, "Caption");
    // The CRLF in the text reaches the box as a single LF.
    EXPECT_EQ(answerer.seen[0].text, "Line one\nline two");
    // Every style shows application-modal, including those without MB_TASKMODAL.
    EXPECT_TRUE(answerer.seen[0].applicationModal);
  }
}

// A null caption and AfxMessageBox both show the program's name. Markup is shown as the literal
// text it was given.
TEST(MessageBox, WithoutACaptionShowsTheProgramsNameAndNoMarkup) {
  test::ModalAnswerer answerer;
  MessageBox(nullptr, "<b>not bold</b>", QString(), MB_OK);
  AfxMessageBox("framework message");
  ASSERT_EQ(answerer.seen.size(), 2u);
  EXPECT_EQ(answerer.seen[0].title, "Diskvigil");
  EXPECT_EQ(answerer.seen[0].text, "<b>not bold</b>");
  EXPECT_EQ(answerer.seen[1].title, "Diskvigil");
}

}  // namespace
}  // namespace dv

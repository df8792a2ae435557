/*
 * These functions show a QMessageBox that follows the old message-box flags. The low four bits of
 * the style choose the buttons and the next four choose the icon. The answer comes back as IDOK or
 * IDCANCEL.
 */
#include "ui/message_box.h"

#include <QMessageBox>

namespace dv {
namespace {

QMessageBox::Icon IconOf(unsigned style) {
  // Only bits 4 to 7 pick the icon. MB_TASKMODAL lies outside both masks and changes nothing.
  switch (style & 0xF0) {
    case MB_ICONHAND:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
      return QMessageBox::Warning;
    case MB_ICONASTERISK:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

}  // namespace

int MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style) {
  QMessageBox box(owner);
  box.setWindowTitle(caption.isEmpty() ? QString::fromLatin1(PROGRAM_TITLE) : caption);
  // Texts come from the program and from files beside it; none of them is markup.
  box.setTextFormat(Qt::PlainText);
  QString lines = text;
  // A CRLF becomes a single line break rather than two.
  box.setText(lines.replace(QLatin1String("\r\n"), QLatin1String("\n")));
  box.setIcon(IconOf(style));
  const bool okCancel = (style & 0xF) == MB_OKCANCEL;
  box.addButton(QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  if (okCancel) box.addButton(QMessageBox::Cancel);
  box.setEscapeButton(okCancel ? QMessageBox::Cancel : QMessageBox::Ok);
  box.exec();
  // With a Cancel button, any answer other than OK, including Escape or closing the box, counts as
  // IDCANCEL; without one, the result is always IDOK.
  if (box.clickedButton() == box.button(QMessageBox::Ok)) return IDOK;
  return okCancel ? IDCANCEL : IDOK;
}

int AfxMessageBox(const QString& text, unsigned style) {
  return MessageBox(nullptr, text, QString::fromLatin1(PROGRAM_TITLE), style);
}

}  // namespace dv

// The program's help: one small window showing the help document, opened on the topic of a
// keyword by the disclaimer's "More Info" and by the Help buttons. It can be read while the
// dialog that opened it is still waiting for an answer, and stays open after that dialog closes.
#pragma once

#include <QString>
#include <QTextBrowser>

class QDialog;

namespace dv {

// The help document as compiled into the program.
inline constexpr const char* HELP_DOCUMENT = "qrc:/help/diskvigil.html";
// The keyword of the program's own topic, the start of the document.
inline constexpr const char* HELP_KEYWORD_PROGRAM = "Diskvigil";

class CHelpWindow : public QTextBrowser {
  Q_OBJECT

 public:
  // Shows the help window (making it the first time) on the topic of `keyword`, an anchor of the
  // help document; an unknown keyword shows the document from its start. `owner` is the dialog
  // that asks, or null: while a dialog runs modally every other window is blocked, so the help
  // window is lent to that dialog until it closes, then stands on its own again.
  static CHelpWindow* ShowTopic(const QString& keyword, QWidget* owner = nullptr);

  // The window now showing, if any.
  static CHelpWindow* Current();

  // The keyword whose topic was shown last.
  const QString& topic() const { return topic_; }

 private:
  CHelpWindow();
  void LendTo(QWidget* owner);
  void StandAlone();

  QString topic_;
};

}  // namespace dv

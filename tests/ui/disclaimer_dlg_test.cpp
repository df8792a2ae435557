// The start-up disclaimer: it opens ticked, every click of its box is stored at once whatever
// closes the dialog afterwards, and "More Info" opens the help on the program's topic while the
// dialog still waits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>

#include <string>
#include <vector>

#include "desktop/disclaimer_dlg.h"
#include "platform/registry_store.h"
#include "settings/settings.h"
#include "support/dialog_answerer.h"
#include "support/sim_fixture.h"
#include "support/store_fixture.h"
#include "ui/help_window.h"

namespace dv {
namespace {

struct Store : test::SettingsRig {
  std::string Stored() const {
    return settings.ReadValue(ConfigKey, "ShowDisclaimer", SETTING_CAPACITY, "<none>");
  }
};

// The three ways a case ends the dialog: the OK button, an Escape key press sent to the dialog, or
// close(), which stands for the title bar's close box.
enum class Close { Ok, Escape, CloseBox };

TEST(DisclaimerDlg, OpensTickedAndStoresEveryClickAtOnceWhateverClosesIt) {
  const struct {
    const char* name;
    int clicks;
    Close close;
    // Read right after each click while the dialog is still open: the first click unticks the box
    // and stores "0", the second ticks it again and stores "1".
    std::vector<std::string> storedAfterEachClick;
    std::string storedAtEnd;
  } cases[] = {
      {"OK without touching the box", 0, Close::Ok, {}, "<none>"},
      {"untick, OK", 1, Close::Ok, {"0"}, "0"},
      {"untick, tick again, OK", 2, Close::Ok, {"0", "1"}, "1"},
      {"untick, Esc", 1, Close::Escape, {"0"}, "0"},
      {"untick, close box", 1, Close::CloseBox, {"0"}, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh store for each case, so a value written by one case cannot show up in the next.
    Store store;
    CDisclaimerDlg dialog(store.settings);
    bool openedTicked = false;
    std::vector<std::string> stored;
    // The answerer's callback runs once the modal dialog is up inside exec(), so the reads and
    // clicks below happen while exec() still waits; the first read records the box as it opened.
    test::DialogAnswerer answerer([&](QDialog*) {
      openedTicked = dialog.showAgainCheck->isChecked();
      for (int i = 0; i < c.clicks; ++i) {
        dialog.showAgainCheck->click();
        stored.push_back(store.Stored());
      }
      if (c.close == Close::Ok) {
        dialog.okButton->click();
      } else if (c.close == Close::Escape) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &escape);
      } else {
        dialog.close();
      }
    });
    // Returns only after the callback's closing step; the checks follow once the dialog is gone.
    dialog.exec();
    EXPECT_TRUE(openedTicked);
    EXPECT_EQ(stored, c.storedAfterEachClick) << "stored at once, while the dialog is open";
    EXPECT_EQ(store.Stored(), c.storedAtEnd);
  }
}

TEST(DisclaimerDlg, ShowsTheNoteAsItStands) {
  Store store;
  CDisclaimerDlg dialog(store.settings);
  EXPECT_EQ(dialog.windowTitle(), "Diskvigil");
  EXPECT_EQ(dialog.showAgainCheck->text(), "Show me this message again.");
  EXPECT_EQ(dialog.moreInfoButton->text(), "&More Info");
  EXPECT_TRUE(dialog.okButton->isDefault());
  EXPECT_TRUE(dialog.messageEdit->isReadOnly());
  const QString note =
      "S.M.A.R.T. capable devices monitor a wealth of information to assess \r\nreliablility and "
      "predict failure. However, S.M.A.R.T. will not and cannot \r\ndetect all impending device "
      "failures.  S.M.A.R.T. should be treated \r\nas a feature to assist the computer user in "
      "preventing some but not all \r\nsystem down time due to peripheral storage device failure.";
  // messageText keeps the note's "\r\n" pairs and its double blank; only the edit's plain text
  // drops the carriage returns.
  EXPECT_EQ(dialog.messageText, note);
  // Four lines in the edit, each break where the note has one, no carriage return left over.
  EXPECT_EQ(dialog.messageEdit->toPlainText(), QString(note).replace("\r\n", "\n"));
}

TEST(DisclaimerDlg, MoreInfoOpensTheHelpOnTheProgramsTopicAndTheHelpOutlivesTheDialog) {
  Store store;
  CDisclaimerDlg dialog(store.settings);
  // Qt tells a window that a modal dialog blocks it; the help window must never hear that.
  struct BlockWatch : QObject {
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::WindowBlocked && qobject_cast<CHelpWindow*>(watched))
        helpBlocked = true;
      return false;
    }
    bool helpBlocked = false;
  } watch;
  // Installed before exec() so that block events sent while the dialog opens and while the help
  // opens are both seen.
  qApp->installEventFilter(&watch);

  bool dialogStillOpen = false;
  QString topic, source;
  test::DialogAnswerer answerer([&](QDialog*) {
    dialog.moreInfoButton->click();
    dialogStillOpen = dialog.isVisible();
    // Current() gives the open help window or null; on null, topic and source stay empty and the
    // checks below fail.
    if (CHelpWindow* help = CHelpWindow::Current()) {
      topic = help->topic();
      source = help->source().toString();
    }
    dialog.okButton->click();
  });
  dialog.exec();
  // Removed once exec() has returned, so only events from the dialog's lifetime count.
  qApp->removeEventFilter(&watch);

  EXPECT_TRUE(dialogStillOpen);
  EXPECT_EQ(topic, "Diskvigil");
  EXPECT_EQ(source, "qrc:/help/diskvigil.html");
  EXPECT_FALSE(watch.helpBlocked) << "the help can be read while the disclaimer waits";
  CHelpWindow* help = CHelpWindow::Current();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible()) << "closing the disclaimer leaves the help open";
  // With no parent widget, the help is not a child of the disclaimer and is not closed along with
  // it.
  EXPECT_EQ(help->parentWidget(), nullptr);
  // The empty default means an empty read shows that nothing was stored under ShowDisclaimer.
  EXPECT_FALSE(store.settings.ReadValue(ConfigKey, "ShowDisclaimer", 8, "").size())
      << "More Info stores nothing";
  help->close();
  // Lets the close finish before Current() is asked again and expected to be null.
  QApplication::processEvents();
  EXPECT_EQ(CHelpWindow::Current(), nullptr);
}

// resize makes the view shorter than the help text, so the second ShowTopic on the same keyword
// has room to scroll; an unknown keyword then returns the same window scrolled back to the top.
TEST(HelpWindow, OpensOnTheTopicOfAKeywordAndFromTheTopForAnUnknownOne) {
  CHelpWindow* help = CHelpWindow::ShowTopic("warnings");
  help->resize(400, 200);
  CHelpWindow::ShowTopic("warnings");
  EXPECT_GT(help->verticalScrollBar()->value(), 0) << "scrolled down to the warnings";
  EXPECT_EQ(CHelpWindow::ShowTopic("no such topic"), help) << "one help window at a time";
  EXPECT_EQ(help->verticalScrollBar()->value(), 0);
  EXPECT_FALSE(help->toPlainText().isEmpty());
  help->close();
  QApplication::processEvents();
}

}  // namespace
}  // namespace dv

// The low disk space warning: what it shows, the threshold it takes back (1 to 100, refused with
// the framework's messages otherwise), its three endings, and the warnings the frame raises with
// it for a drive above its threshold.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <fstream>
#include <map>
#include <memory>

#include "desktop/low_space_dlg.h"
#include "desktop/main_frame.h"
#include "settings/settings.h"
#include "support/bay_session.h"
#include "support/dialog_answerer.h"
#include "support/modal_answerer.h"
#include "ui/configure_page.h"
#include "ui/info_sheet_globals.h"
#include "ui/ps_diskvigil.h"

namespace dv {
namespace {

// Selects the way each typed value is submitted: the OK button, the View Capacity Info button, or
// the Escape key.
enum class End { Ok, ViewCapacity, Escape };

TEST(LowSpaceDlg, TakesBackAThresholdFrom1To100AndRefusesAnythingElse) {
  const struct {
    const char* name;
    std::vector<QString> typed;  // each typed and ended with `end`; all but the last are refused
    End end;
    int result;
    int32_t percent;                // the request's threshold afterwards
    std::vector<QString> messages;  // the boxes that refused
  } cases[] = {
      {"90, OK", {"90"}, End::Ok, LOW_SPACE_OK, 90, {}},
      {"90, View Capacity Info", {" 90 "}, End::ViewCapacity, LOW_SPACE_VIEW_CAPACITY, 90, {}},
      {"bounds", {"1"}, End::Ok, LOW_SPACE_OK, 1, {}},
      {"0, then 100",
       {"0", "100"},
       End::Ok,
       LOW_SPACE_OK,
       100,
       {"Please enter an integer between 1 and 100."}},
      {"101, then 95",
       {"101", "95"},
       End::ViewCapacity,
       LOW_SPACE_VIEW_CAPACITY,
       95,
       {"Please enter an integer between 1 and 100."}},
      {"letters, then 70", {"abc", "70"}, End::Ok, LOW_SPACE_OK, 70, {"Please enter an integer."}},
      {"90, Escape", {"90"}, End::Escape, LOW_SPACE_CLOSED, 80, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CLowSpaceDlg dialog;
    LowSpaceRequest request{"Diskvigil has detected that your C:\\ drive has reached 85% of ...",
                            "http://diskbarn.example/", 80};
    // At most two message boxes are expected, and each is answered with OK.
    test::ModalAnswerer boxes({QMessageBox::Ok, QMessageBox::Ok});
    QString shownMessage, shownAddress, shownThreshold;
    int stillOpenAfterRefusal = 0;
    test::DialogAnswerer answerer([&](QDialog*) {
      // The field values are read before anything is typed, so they show what Run put into the
      // dialog from the request.
      shownMessage = dialog.messageStatic->text();
      shownAddress = dialog.link->text();
      shownThreshold = dialog.warnAtEdit->text();
      for (std::size_t i = 0; i < c.typed.size(); ++i) {
        // Counts the retries made while the dialog is still visible. When this equals the number
        // of refusals, every refusal kept the dialog open.
        if (i > 0 && dialog.isVisible()) ++stillOpenAfterRefusal;
        dialog.warnAtEdit->setText(c.typed[i]);
        if (c.end == End::Ok) {
          dialog.okButton->click();
        } else if (c.end == End::ViewCapacity) {
          dialog.viewCapacityButton->click();
        } else {
          QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
          QApplication::sendEvent(&dialog, &escape);
        }
      }
    });
    EXPECT_EQ(dialog.Run(request), c.result);
    EXPECT_EQ(request.warnAtPercent, c.percent);
    EXPECT_EQ(stillOpenAfterRefusal, static_cast<int>(c.typed.size()) - 1);
    std::vector<QString> messages;
    for (const test::SeenBox& box : boxes.seen) messages.push_back(box.text);
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(shownMessage, QString::fromStdString(request.message));
    EXPECT_EQ(shownAddress, "http://diskbarn.example/");
    EXPECT_EQ(shownThreshold, "80");
    EXPECT_EQ(dialog.windowTitle(), "Low Disk Space Warning");
  }
}

TEST(LowSpaceDlg, ShowsTheLinkOnlyWhenThereIsAnAddress) {
  for (const char* address : {"http://diskbarn.example/", ""}) {
    CLowSpaceDlg dialog;
    LowSpaceRequest request{
        "Diskvigil has detected that your C:\\ drive has reached 85% of "
        "capacity.",
        address, 80};
    bool linkShown = false;
    test::DialogAnswerer answerer([&](QDialog*) {
      linkShown = dialog.link->isVisible();
      dialog.okButton->click();
    });
    dialog.Run(request);
    // The link shows only for a non-empty address.
    EXPECT_EQ(linkShown, *address != 0) << "address '" << address << "'";
  }
}

// The distributor's web address is a link: a click opens it in the browser, and the warning
// stays open until it is answered.
TEST(LowSpaceDlg, TheWebAddressIsALinkThatOpensTheDistributorsSite) {
  std::vector<QString> opened;
  // Replaces the desktop opener with one that only records the addresses asked for. SetLinkDesktop
  // returns the previous opener, which is restored before the checks.
  const LinkDesktop previous = SetLinkDesktop({[&](const QUrl& address) {
                                                 opened.push_back(address.toString());
                                                 return true;
                                               },
                                               [] {}});
  CLowSpaceDlg dialog;
  LowSpaceRequest request{"message", "http://diskbarn.example/offers", 80};
  bool openAfterClick = false;
  test::DialogAnswerer answerer([&](QDialog*) {
    const QPointF inside(dialog.link->width() / 2.0, dialog.link->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, inside, dialog.link->mapToGlobal(inside),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, inside, dialog.link->mapToGlobal(inside),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // A press and a release at the link's centre together make one click.
    QApplication::sendEvent(dialog.link, &press);
    QApplication::sendEvent(dialog.link, &release);
    openAfterClick = dialog.isVisible();
    dialog.okButton->click();
  });
  EXPECT_EQ(dialog.Run(request), LOW_SPACE_OK);
  SetLinkDesktop(previous);
  EXPECT_EQ(opened, std::vector<QString>{"http://diskbarn.example/offers"});
  EXPECT_TRUE(openAfterClick);
  // The click counts once as a visited link.
  EXPECT_EQ(dialog.link->visited, 1);
}

// One drive with one volume at 85 % used; a distributor who offers its discount.
constexpr const char* kBay = R"({"drives": [
  {"index": 0, "identify": {"model": "BIG DISK 2000", "serial": "1", "cylinders": 100},
   "smart": {}}],
  "volumes": [{"root": "C:\\", "drive": 0, "totalBytes": 1000, "freeBytes": 150}]})";

TEST(FrameCapacityWarning, WarnsAboutAFullDriveAndTheNextCheckUsesTheAcceptedThreshold) {
  test::TempDir dir;
  // Writes the configuration file that the frame is constructed with.
  std::ofstream(dir.File("diskvigil.cfg"))
      << "AY\r\nDisk Barn\r\n555-0100\r\nhttp://diskbarn.example/\r\n2\r\n80\r\n";
  auto session = test::OpenBay(dir, kBay);
  for (auto [name, text] : std::map<std::string, std::string>{
           {"ShowDisclaimer", "0"}, {"Hours", "0"}, {"Minutes", "0"}})
    session->settings().WriteValue(ConfigKey, name, text);
  MonitorState state;
  CMainFrame frame(*session, state, dir.File("diskvigil.cfg"));

  std::vector<std::string> warnings;
  int nestedShown = -1;
  // Any dialog other than the warning is closed with done(1).
  test::DialogAnswerer answerer([&](QDialog* shown) {
    if (auto* warning = qobject_cast<CLowSpaceDlg*>(shown)) {
      warnings.push_back(warning->messageStatic->text().toStdString());
      // A poll's check that comes while the warning is open shows no second one.
      const std::size_t before = warnings.size();
      // Checking again while the warning is open must show no second warning; the nested-shown
      // count confirms this.
      frame.CheckCapacity(0);
      QApplication::processEvents();
      nestedShown = static_cast<int>(warnings.size() - before);
      warning->warnAtEdit->setText("90");
      warning->okButton->click();
      return;
    }
    shown->done(1);
  });
  frame.OnCreate();
  ASSERT_EQ(warnings.size(), 1u);
  // The model number is the identify field's 40 characters, its blank padding included.
  const std::string model = "BIG DISK 2000" + std::string(40 - 13, ' ');
  EXPECT_EQ(
      warnings[0],
      "Diskvigil has detected that your " + model +
          " drive has reached 85% of capacity.  "
          "You may order a larger hard drive from Disk Barn at a 0% discount by calling "
          "555-0100 or click below to go to their web site for the latest discount offerings.");
  EXPECT_EQ(nestedShown, 0);
  EXPECT_EQ(state.lowSpaceDialogOpen, 0);
  // The accepted threshold is written to the settings as text and is also kept in the loop's
  // settings.
  EXPECT_EQ(session->settings().ReadValue(ConfigKey, "CapWarnDrivePercent", 16, ""), "90");
  EXPECT_EQ(frame.loop().settings.CapWarnDrivePercent, 90);

  frame.OnTimer(TIMER_POLL);
  EXPECT_EQ(warnings.size(), 1u) << "85 % is below the accepted 90 %";
}

// "View Capacity Info" keeps the threshold typed and opens the drive information window on its
// Capacity Info page; no second warning can open while that window runs from the warning.
TEST(FrameCapacityWarning, ViewCapacityInfoStoresTheThresholdAndOpensTheWindowOnCapacityInfo) {
  test::TempDir dir;
  auto session = test::OpenBay(dir, kBay);
  session->settings().WriteValue(ConfigKey, "ShowDisclaimer", "0");
  MonitorState state;
  // The frame is given an empty configuration path.
  CMainFrame frame(*session, state, std::string());
  int sheetPage = -1, guardDuringSheet = -1;
  int warnings = 0;
  test::DialogAnswerer answerer([&](QDialog* shown) {
    if (auto* warning = qobject_cast<CLowSpaceDlg*>(shown)) {
      ++warnings;
      warning->warnAtEdit->setText("82");
      warning->viewCapacityButton->click();
    } else if (auto* sheet = dynamic_cast<CPSDiskvigil*>(shown)) {
      sheetPage = sheet->StartPage();
      // The guard stays set while the window runs from the warning, so the nested check shows no
      // warning; the count stays at 1.
      guardDuringSheet = state.lowSpaceDialogOpen;
      frame.CheckCapacity(0);  // a poll while the window runs
      sheet->OnDone();
    } else {
      shown->done(1);
    }
  });
  frame.OnCreate();
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(sheetPage, PAGE_CAPACITY_INFO);
  EXPECT_EQ(guardDuringSheet, 1);
  EXPECT_EQ(session->settings().ReadValue(ConfigKey, "CapWarnDrivePercent", 16, ""), "82");
  // After Done, both the window flag and the warning guard are cleared.
  EXPECT_EQ(state.sheetIsOpen, 0);
  EXPECT_EQ(state.lowSpaceDialogOpen, 0);
}

// A warning raised while the window is open (a poll meanwhile): the threshold accepted shows on
// its Configure page at once, and no second window opens.
TEST(FrameCapacityWarning, AThresholdAcceptedWhileTheWindowIsOpenShowsOnItsConfigurePage) {
  test::TempDir dir;
  auto session = test::OpenBay(dir, kBay);
  MonitorState state;
  CMainFrame frame(*session, state, std::string());
  // Loads the settings and builds the page's widgets, so the page's percent edit exists.
  frame.loop().settings = LoadSettings(session->settings(), 80);
  CPPConfig page(session->table(), frame.loop().settings, session->settings());
  page.EnsureWindow();
  for (const char* answer : {"ok", "view"}) {
    SCOPED_TRACE(answer);
    int sheets = 0;
    test::DialogAnswerer answerer([&](QDialog* shown) {
      auto* warning = qobject_cast<CLowSpaceDlg*>(shown);
      if (!warning) {
        ++sheets;
        shown->done(0);
        return;
      }
      warning->warnAtEdit->setText(answer[0] == 'o' ? "90" : "95");
      (answer[0] == 'o' ? warning->okButton : warning->viewCapacityButton)->click();
    });
    // Reset to 80 on each round, so the 85 % volume crosses the threshold again and raises a
    // warning.
    frame.loop().settings.CapWarnDrivePercent = 80;
    configPage = &page;
    // Setting configPage and sheetIsOpen by hand makes the check behave as if the window were
    // open, without opening one.
    state.sheetIsOpen = 1;
    frame.CheckCapacity(0);
    state.sheetIsOpen = 0;
    configPage = nullptr;
    // No sheet opened for either answer, and the page's text and edit both show the value just
    // accepted.
    EXPECT_EQ(sheets, 0);
    const QString expected = answer[0] == 'o' ? "90" : "95";
    EXPECT_EQ(page.drivePercentText, expected);
    EXPECT_EQ(page.drivePercentEdit->text(), expected);
  }
}

}  // namespace
}  // namespace dv

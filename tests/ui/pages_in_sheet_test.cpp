// The pages of this change in the real drive information window, added as the window's opener
// adds them: each shows, when first shown, the drive the window selected, and each one's
// painting restores the frames of the drive row the way its tab asks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>

#include "support/bay_session.h"
#include "ui/about_page.h"
#include "ui/capacity_info_page.h"
#include "ui/configure_page.h"
#include "ui/drive_parameters_page.h"
#include "ui/history_page.h"
#include "ui/info_sheet_globals.h"
#include "ui/ps_diskvigil.h"

namespace dv {
namespace {

struct PagesInSheet {
  PagesInSheet()
      : bay(test::Bay({test::BayDrive(0, "healthy"), test::BayDrive(1, "failed")})),
        settings(LoadSettings(bay.session->settings(), 80)),
        parameters(bay.table()),
        history(bay.table(), bay.history()),
        configure(bay.table(), settings, bay.session->settings()),
        capacity(bay.table()),
        about(state),
        sheet(QStringLiteral("Diskvigil"), nullptr, PAGE_DRIVE_PARAMETERS, bay.table(), state) {
    theSheet = &sheet;
    sheet.AddPage(PAGE_DRIVE_PARAMETERS, &parameters);
    sheet.AddPage(PAGE_HISTORY, &history);
    sheet.AddPage(PAGE_CONFIGURE, &configure);
    sheet.AddPage(PAGE_CAPACITY_INFO, &capacity);
    sheet.AddPage(PAGE_ABOUT, &about);
    ConnectHistoryPage(bay.table(), &history);
  }
  ~PagesInSheet() {
    ConnectHistoryPage(bay.table(), nullptr);
    theSheet = nullptr;
  }
  // Shows the tab and lets the painting settle.
  void Open(int page) {
    sheet.SetActivePage(page);
    QApplication::processEvents();
    sheet.grab();
  }

  test::BaySession bay;
  MonitorState state;
  Settings settings;
  CPPDParams parameters;
  CPPHistory history;
  CPPConfig configure;
  CPPCapInfo capacity;
  CPPAbout about;
  CPSDiskvigil sheet;
};

TEST(PagesInSheet, ShowTheSelectedDriveAndRestoreTheFramesAsTheirTabAsks) {
  PagesInSheet s;
  s.sheet.show();
  QApplication::processEvents();
  ASSERT_EQ(s.sheet.selector.SelectedDrive(), 1) << "the failed drive is selected at opening";
  EXPECT_EQ(s.parameters.locationText->text(), "Drive 1");

  EXPECT_FALSE(s.history.WindowExists());
  s.Open(PAGE_HISTORY);
  ASSERT_GE(s.history.incidentList->topLevelItemCount(), 1);
  EXPECT_EQ(s.history.incidentList->topLevelItem(0)->text(0), "1") << "drive 1's start-up failure";
  EXPECT_EQ(shownHistoryDrive, 1);

  s.Open(PAGE_CONFIGURE);
  EXPECT_EQ(s.sheet.selector.framingState, 1) << "every drive button framed";
  for (int page : {PAGE_DRIVE_PARAMETERS, PAGE_CONFIGURE, PAGE_HISTORY, PAGE_CONFIGURE,
                   PAGE_CAPACITY_INFO, PAGE_CONFIGURE, PAGE_ABOUT}) {
    s.Open(page);
    EXPECT_EQ(s.sheet.selector.framingState, page == PAGE_CONFIGURE ? 1 : 0) << "page " << page;
    EXPECT_EQ(s.sheet.selector.SelectedDrive(), 1) << "no page changes the selection";
  }

  // A failure found while the window is open shows on the History page at once.
  const int rows = s.history.incidentList->topLevelItemCount();
  ASSERT_EQ(s.bay.table().CheckDriveStatus(1), STATUS_FAILURE);
  EXPECT_EQ(s.history.incidentList->topLevelItemCount(), rows + 1);
  s.sheet.OnDone();
}

}  // namespace
}  // namespace dv

// The Status page: the record's time and date, the sentence and banner for each kind of drive,
// and Manual Test.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <cstring>

#include "support/bay_session.h"
#include "ui/dialog_units.h"
#include "ui/drive_status.h"
#include "ui/info_sheet_globals.h"
#include "ui/ps_diskvigil.h"
#include "ui/status_page.h"

namespace dv {
namespace {

// The time runs to the first blank after the first character but stops at six characters; the date
// starts after the character ending the time and stops at eleven. "123456789 x" reaches six
// without a blank, so the time is "123456", the seventh character is skipped and the date is "89
// x".
TEST(FailureRecordSplit, TimeToTheFirstBlankAtMostSixDateAtMostEleven) {
  struct Case {
    const char* record;
    const char* time;
    const char* date;
  };
  const Case cases[] = {
      {"9:05 10/12/98", "9:05", "10/12/98"},
      {"14:30 10/12/1998", "14:30", "10/12/1998"},
      // The first blank after the sixth character: the seventh character is dropped.
      {"123456789 x", "123456", "89 x"},
      {"1:00 123456789012345", "1:00", "12345678901"},
      // A text that ends early gives what it has, nothing read beyond it.
      {"9:05", "9:05", ""},
      {"9", "9", ""},
      {"", "", ""},
      // The first character is taken even when it is a blank.
      {" 9:05 1/2/98", " 9:05", "1/2/98"},
  };
  for (const Case& c : cases) {
    const FailureTimeAndDate split = SplitFailureRecord(c.record);
    EXPECT_EQ(split.time, c.time) << '"' << c.record << '"';
    EXPECT_EQ(split.date, c.date) << '"' << c.record << '"';
  }
}

// Without a record time, date and confirmation are a single blank. With one they are the record's
// split fields and the same confirmation number. The failed flag, not the record, picks the
// warning sentence and banner, and Manual Test is enabled just for capable drives.
TEST(DriveStatusView, SentenceBannerAndManualTestForEachKindOfDrive) {
  struct Case {
    const char* what;
    std::optional<std::string> record;
    bool capable;
    bool failed;
    const char* text;
    int banner;
    const char* time;
    const char* date;
    const char* confirmation;
  };
  const Case cases[] = {
      {"capable, no record", std::nullopt, true, false, "No failure to date.", BANNER_NO_ACTION,
       " ", " ", " "},
      {"not capable, no record", std::nullopt, false, false,
       "This device does not support S.M.A.R.T..", BANNER_NON_SMART, " ", " ", " "},
      {"old records, not failed in this run", "9:05 10/12/98", true, false,
       "S.M.A.R.T. status is currently good.", BANNER_NOTE, "9:05", "10/12/98", "0123833356"},
      {"failed in this run", "14:30 1/2/26", true, true, "S.M.A.R.T. has reported a failure.",
       BANNER_WARNING, "14:30", "1/2/26", "0123833356"},
  };
  for (const Case& c : cases) {
    const DriveStatusView view = ComputeDriveStatus(c.record, c.capable, c.failed);
    EXPECT_EQ(view.statusText, c.text) << c.what;
    EXPECT_EQ(view.banner, c.banner) << c.what;
    EXPECT_EQ(view.lastFailureTime, c.time) << c.what;
    EXPECT_EQ(view.lastFailureDate, c.date) << c.what;
    EXPECT_EQ(view.confirmationNumber, c.confirmation) << c.what;
    EXPECT_EQ(view.manualTestEnabled, c.capable) << c.what;
  }
}

// A Status page on a bay, shown on its own (no window around it: drive 0 is the one selected),
// or in a window when a test selects drives.
struct PageRig {
  // The page is registered in the global statusPage and its warning callback counts into warnings,
  // which the Manual Test case reads.
  explicit PageRig(const std::string& bay) : bay(bay) {
    page = std::make_unique<CPPSStatus>(this->bay.table(), this->bay.history(),
                                        [this] { ++warnings; });
    statusPage = page.get();
  }
  // Clearing both globals keeps a later test from reaching a page or sheet this rig destroyed.
  ~PageRig() {
    statusPage = nullptr;
    theSheet = nullptr;
  }
  void AppendRecord(int index, const char* text) {
    // The buffer is zero-filled and strncpy copies at most one byte less than its size, so the
    // record stays terminated and the full fixed size is appended.
    char record[HISTORY_RECORD_SIZE] = {};
    std::strncpy(record, text, sizeof record - 1);
    bay.history().AppendFailureRecord(index, HISTORY_RECORD_SIZE, record);
  }
  void ShowInSheet() {
    // The window is stored in theSheet and given the page under PAGE_STATUS before it is shown.
    sheet = std::make_unique<CPSDiskvigil>(QStringLiteral("Diskvigil"), nullptr, PAGE_STATUS,
                                           bay.table(), state);
    theSheet = sheet.get();
    sheet->AddPage(PAGE_STATUS, page.get());
    sheet->show();
  }

  test::BaySession bay;
  MonitorState state;
  int warnings = 0;
  std::unique_ptr<CPPSStatus> page;
  std::unique_ptr<CPSDiskvigil> sheet;
};

TEST(StatusPage, AHealthyDriveWithOldRecordsIsNotShownAsFailingWhenAnotherDriveFailed) {
  // Drive 0 fails its start-up check; drive 1 is healthy but gets a record as if from an earlier
  // run.
  PageRig rig(test::Bay({test::BayDrive(0, "failed"), test::BayDrive(1, "healthy")}));
  rig.AppendRecord(1, "9:05 10/12/98");  // from an earlier run
  // Only drive 0 is marked failed in this run, so drive 1's record alone must not make it look
  // failing.
  ASSERT_EQ(rig.bay.table().driveFailed, (std::array<int32_t, 4>{1, 0, 0, 0}));
  rig.ShowInSheet();
  // The window first shows drive 0, which failed.
  EXPECT_EQ(rig.page->banner, BANNER_WARNING);

  rig.sheet->SelectDrive(1);
  EXPECT_EQ(rig.page->statusText, "S.M.A.R.T. status is currently good.");
  EXPECT_EQ(rig.page->banner, BANNER_NOTE);
  EXPECT_EQ(rig.page->StatusLabel()->text(), "S.M.A.R.T. status is currently good.");
  EXPECT_EQ(rig.page->TimeLabel()->text(), "9:05");
  EXPECT_EQ(rig.page->DateLabel()->text(), "10/12/98");

  rig.sheet->SelectDrive(0);
  EXPECT_EQ(rig.page->StatusLabel()->text(), "S.M.A.R.T. has reported a failure.");
  // The red warning banner is drawn around (160, 100) of the page.
  const QImage picture = rig.page->grab().toImage();
  // The banner position is given in dialog units and mapped to pixels; 41 samples, every 10 pixels
  // from -200 to +200 along that row, are checked, and more than 10 strongly red ones count as the
  // panel.
  const QPoint centre = MapDialogRect(*rig.page, BANNER_X_DU, BANNER_Y_DU, 1, 1).topLeft();
  int red = 0;
  for (int dx = -200; dx <= 200; dx += 10) {
    const QColor colour = picture.pixelColor(centre.x() + dx, centre.y());
    if (colour.red() > 150 && colour.green() < 80 && colour.blue() < 80) ++red;
  }
  EXPECT_GT(red, 10) << "the WARNING banner's red panel";
}

// Before EnsureWindow the page's fields follow the drive but no label is written; afterwards the
// labels follow each drive shown.
TEST(StatusPage, FieldsFollowTheDriveBeforeTheWindowExistsAndTheControlsOnceItDoes) {
  PageRig rig(test::Bay({test::BayDrive(0, "healthy"), test::BayDrive(1, "nonsmart")}));
  rig.AppendRecord(0, "123456789 x");
  rig.page->ShowDriveStatus(0);
  EXPECT_FALSE(rig.page->WindowExists());
  EXPECT_EQ(rig.page->lastFailureTime, "123456");
  EXPECT_EQ(rig.page->lastFailureDate, "89 x");
  EXPECT_EQ(rig.page->TimeLabel()->text(), "") << "no control is touched before the window";

  rig.page->EnsureWindow();  // shows the drive selected: drive 0 without a window around it
  EXPECT_EQ(rig.page->TimeLabel()->text(), "123456");
  EXPECT_TRUE(rig.page->ManualTestButton()->isEnabled());
  // Drive 1 answers no S.M.A.R.T. request, so the time label falls back to a blank and Manual Test
  // is disabled.
  rig.page->ShowDriveStatus(1);
  EXPECT_EQ(rig.page->StatusLabel()->text(), "This device does not support S.M.A.R.T..");
  EXPECT_EQ(rig.page->banner, BANNER_NON_SMART);
  EXPECT_EQ(rig.page->TimeLabel()->text(), " ");
  EXPECT_FALSE(rig.page->ManualTestButton()->isEnabled());
}

// Drive 0 is empty, so drive 1 is selected explicitly and starts with no record. The warning
// callback runs only when the test finds a failure. Either way the page re-reads the drive
// afterwards, showing the record appended before the click or the failure's own record.
TEST(StatusPage, ManualTestWarnsOnlyOnAFailureAndShowsTheDriveAgainEitherWay) {
  struct Case {
    const char* kind;
    int warnings;
    const char* textAfter;
  };
  const Case cases[] = {
      // An advisory result records nothing: the page shows the record written meanwhile.
      {"advisory", 0, "S.M.A.R.T. status is currently good."},
      {"fails-later", 1, "S.M.A.R.T. has reported a failure."},
      {"healthy", 0, "S.M.A.R.T. status is currently good."},
  };
  for (const Case& c : cases) {
    PageRig rig(test::Bay({test::BayDrive(0, "empty"), test::BayDrive(1, c.kind)}));
    rig.ShowInSheet();
    rig.sheet->SelectDrive(1);
    ASSERT_EQ(rig.page->statusText, "No failure to date.") << c.kind;
    // The failing drive writes its own record during the test, so none is added for it.
    if (std::string(c.kind) != "fails-later") rig.AppendRecord(1, "8:00 1/1/26");
    rig.page->ManualTestButton()->click();
    EXPECT_EQ(rig.warnings, c.warnings) << c.kind;
    EXPECT_EQ(rig.page->StatusLabel()->text(), c.textAfter) << c.kind;
  }
}

}  // namespace
}  // namespace dv

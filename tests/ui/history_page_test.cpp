// The History page on drives of a simulated bay with stored failure records: its rows and
// message rows, incidents added while it is open, and the printed report read back from PDF
// files with poppler's pdftotext and pdfinfo.
#include <gtest/gtest.h>

#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>

#include <cstring>
#include <filesystem>

#include "support/modal_answerer.h"
#include "support/page_rig.h"
#include "support/run_process.h"
#include "ui/history_page.h"
#include "ui/history_report.h"

namespace dv {
namespace {

// Builds the JSON for one drive of the simulated bay. The serial is "SN-" plus the index, and a
// "smart" object holding the one status word is added only when smart is true. Disk(3, false)
// therefore yields a drive with no smart key at all, which is what makes drive 3 incapable below.
std::string Disk(int index, bool smart = true, const char* status = "good") {
  return R"({"index": )" + std::to_string(index) + R"(, "identify": {"model": "STELWICK ST31277A",
            "serial": "SN-)" +
         std::to_string(index) +
         R"(", "firmware": "1.02", "cylinders": 1024, "heads": 16, "sectorsPerTrack": 63})" +
         (smart ? std::string(R"(, "smart": {"status": [")") + status + "\"]}" : "") + "}";
}

// Drives 0 and 2 are capable, 3 is not, 1 fails its next check.
const std::string kBay = "{\"drives\": [" + Disk(0) + ", " + Disk(1, true, "exceeded") + ", " +
                         Disk(2) + ", " + Disk(3, false) + "]}";

// Each stored record is exactly HISTORY_RECORD_SIZE bytes. The stamp is copied into a zeroed
// buffer, so a short stamp is followed by zero bytes and a stamp longer than the record is cut at
// the record's size.
void Store(test::PageRig& rig, int drive, const std::string& stamp) {
  char record[HISTORY_RECORD_SIZE] = {};
  std::memcpy(record, stamp.data(), std::min(stamp.size(), sizeof record));
  rig.stores.history.AppendFailureRecord(drive, sizeof record, record);
}

// Flattens each top-level row into "column0|column1|column2". A message row has empty time and
// date columns, so it reads as "text||".
QStringList Rows(const CPPHistory& page) {
  QStringList rows;
  for (int i = 0; i < page.incidentList->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = page.incidentList->topLevelItem(i);
    rows << item->text(0) + "|" + item->text(1) + "|" + item->text(2);
  }
  return rows;
}

// The split happens only at the first blank. Everything after it, later blanks included, goes to
// the date. A leading blank gives an empty time, no blank gives an empty date, and an empty text
// gives two empty halves.
TEST(SplitIncident, SplitsAtTheFirstBlank) {
  const struct {
    const char* text;
    const char* time;
    const char* date;
  } cases[] = {
      {"9:05 10/23/98", "9:05", "10/23/98"},
      {"23:59 1/1/00 x", "23:59", "1/1/00 x"},
      {" 10/23/98", "", "10/23/98"},
      {"9:05", "9:05", ""},
      {"", "", ""},
  };
  // Each failure message quotes the input, so the empty and leading-blank cases can still be told
  // apart.
  for (const auto& c : cases) {
    const auto [time, date] = SplitIncident(c.text);
    EXPECT_EQ(time, c.time) << '"' << c.text << '"';
    EXPECT_EQ(date, c.date) << '"' << c.text << '"';
  }
}

TEST(CPPHistory, ListsTheStoredIncidentsInStoreOrder) {
  test::PageRig rig(kBay);
  Store(rig, 0, "9:05 10/23/98");
  Store(rig, 0, "17:40 1/2/99");
  Store(rig, 0, "0:00 12/31/99");
  Store(rig, 2, "8:00 2/2/02");
  CPPHistory page(rig.table(), rig.stores.history);
  // Constructing the page fills nothing: the list is filled only when the page is shown, and
  // showing loads drive 0.
  ASSERT_TRUE(Rows(page).isEmpty());
  test::ShowPage(page);
  EXPECT_EQ(page.incidentList->headerItem()->text(0), "Failure Incident");
  EXPECT_EQ(page.incidentList->columnWidth(0), 170);
  EXPECT_EQ(page.incidentList->columnWidth(1), 100);
  EXPECT_EQ(page.incidentList->columnWidth(2), 100);
  // Rows are numbered from 1 in the order the records were stored. Drive 2's record does not
  // appear on drive 0's list.
  EXPECT_EQ(Rows(page), QStringList({"1|9:05|10/23/98", "2|17:40|1/2/99", "3|0:00|12/31/99"}));
  EXPECT_EQ(page.incidentCount, 3);
  EXPECT_TRUE(page.printButton->isEnabled());

  // LoadHistory replaces the list rather than appending to it, and it sets the global
  // shownHistoryDrive that is checked next.
  page.LoadHistory(2);
  EXPECT_EQ(Rows(page), QStringList({"1|8:00|2/2/02"})) << "a new drive's list starts again";
  EXPECT_EQ(shownHistoryDrive, 2);
}

TEST(CPPHistory, ADriveWithoutIncidentsShowsWhy) {
  test::PageRig rig(kBay);
  CPPHistory page(rig.table(), rig.stores.history);
  test::ShowPage(page);
  // Drive 2 is capable but has no records, so it gets a single message row. The report can still
  // be printed.
  page.LoadHistory(2);
  EXPECT_EQ(Rows(page), QStringList({"Drive 2 has not logged any errors.||"}));
  EXPECT_TRUE(page.printButton->isEnabled());
  // Drive 3 has no smart object in kBay. It gets a different message, printing is disabled, and
  // the message row is not counted as an incident.
  page.LoadHistory(3);
  EXPECT_EQ(Rows(page), QStringList({"Drive 3 is not S.M.A.R.T. capable.||"}));
  EXPECT_FALSE(page.printButton->isEnabled());
  EXPECT_EQ(page.incidentCount, 0);
}

TEST(CPPHistory, IncidentsFoundWhileItIsOpenAppearBelowTheRows) {
  test::PageRig rig(kBay);
  CPPHistory page(rig.table(), rig.stores.history);
  // This incident arrives before the page has ever been shown, so the list ignores it. The first
  // showing lists only what the store holds.
  page.AddIncident(0, "1:00 1/1/01");
  test::ShowPage(page);
  EXPECT_EQ(Rows(page), QStringList({"Drive 0 has not logged any errors.||"}))
      << "an incident before the first showing is the store's to tell";

  // Once the page is shown, only incidents for the shown drive are appended. Drive 2's incident is
  // dropped. The appended row is numbered 1 because the message row does not count.
  page.AddIncident(0, "9:05 10/23/98");
  page.AddIncident(2, "9:06 10/23/98");
  EXPECT_EQ(Rows(page), QStringList({"Drive 0 has not logged any errors.||", "1|9:05|10/23/98"}));

  // The health check hands its incidents to the page while the window is open. Drive 1 failed
  // once already at start-up.
  ConnectHistoryPage(rig.table(), &page);
  // Drive 1's start-up failure is already in the store, so its list holds one row before the check
  // runs.
  page.LoadHistory(1);
  ASSERT_EQ(Rows(page).size(), 1);
  // The "exceeded" status makes this check fail. Through the connected hook, the check appends row
  // 2 to the open page.
  ASSERT_EQ(rig.table().CheckDriveStatus(1), STATUS_FAILURE);
  const QStringList rows = Rows(page);
  ASSERT_EQ(rows.size(), 2);
  // The new row carries the time of the check itself, so only its shape is tested: number 2, then
  // h:mm or hh:mm, then a date with a two-digit year.
  EXPECT_TRUE(QRegularExpression("^2\\|\\d{1,2}:\\d\\d\\|\\d{1,2}/\\d{1,2}/\\d\\d$")
                  .match(rows[1])
                  .hasMatch())
      << rows[1].toStdString();
  page.LoadHistory(1);
  // Reloading from the store gives the same two rows, so the check recorded the incident as well
  // as showing it.
  EXPECT_EQ(Rows(page), rows) << "and the store has it too";
  ConnectHistoryPage(rig.table(), nullptr);
  // Connecting a null page clears the table's addIncident hook.
  EXPECT_FALSE(rig.table().hooks.addIncident);
}

// The report printed through the page's Print button to a PDF file, with zero margins so that
// the printable area is the page.
struct Printed {
  // Replaces the page's printer chooser, so no dialog appears. The chooser points the printer at a
  // Letter-size PDF file with zero margins and records the window that would have owned the
  // dialog. Returning false acts as a cancelled dialog.
  Printed(CPPHistory& page, const std::string& file, bool cancel = false) {
    page.choosePrinter = [&](QPrinter& printer, QWidget* owner) {
      owner_ = owner;
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(file));
      printer.setPageSize(QPageSize(QPageSize::Letter));
      printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
      return !cancel;
    };
    // The answerer records and dismisses every message box shown while the Print button's click
    // runs. Those boxes are kept in boxes.
    test::ModalAnswerer answerer;
    page.printButton->click();
    boxes = answerer.seen;
  }
  std::vector<test::SeenBox> boxes;
  QWidget* owner_ = nullptr;
};

std::string Output(const std::vector<std::string>& command) {
  const test::ProcessResult result = test::RunProcess(command);
  // A tool that fails marks the test as failed and shows its error output. Its standard output is
  // returned either way.
  EXPECT_EQ(result.exitCode, 0) << command[0] << ": " << result.err;
  return result.out;
}

// The pages of pdftotext -layout, each as its lines.
std::vector<QStringList> PdfPages(const std::string& file) {
  // pdftotext separates pages with form feeds. Blank lines are dropped, and so is any chunk left
  // with no lines, such as the one after the final form feed, so each entry is one page holding
  // text.
  std::vector<QStringList> pages;
  for (const QString& page :
       QString::fromStdString(Output({"/usr/bin/pdftotext", "-layout", file, "-"})).split('\f')) {
    QStringList lines = page.split('\n');
    lines.removeAll(QString());
    if (!lines.isEmpty()) pages.push_back(lines);
  }
  return pages;
}

TEST(CPPHistory, PrintsAnEmptyHistoryOnOnePageAndSaysSo) {
  test::PageRig rig(kBay);
  CPPHistory page(rig.table(), rig.stores.history);
  test::ShowPage(page);
  const std::string file = rig.dir.File("empty.pdf");
  Printed printed(page, file);
  ASSERT_EQ(printed.boxes.size(), 1u);
  EXPECT_EQ(printed.boxes[0].text, "Print Complete.");
  EXPECT_EQ(printed.boxes[0].title, "Printer Notice");
  EXPECT_EQ(printed.boxes[0].buttons, QStringList{"OK"});
  EXPECT_TRUE(printed.boxes[0].hasOwner);
  // reportText holds one tab-separated line per row, ending in CR LF. Its first field is empty;
  // the message row's text fills the second, and its time and date are empty.
  EXPECT_EQ(page.reportText, "\tDrive 0 has not logged any errors.\t\t\r\n");

  const std::vector<QStringList> pages = PdfPages(file);
  ASSERT_EQ(pages.size(), 1u);
  // The page must hold the three drive lines, the heading and at least one row.
  ASSERT_GE(pages[0].size(), 5);
  EXPECT_TRUE(
      QRegularExpression("^ *Model Number: +STELWICK ST31277A$").match(pages[0][0]).hasMatch())
      << pages[0][0].toStdString();
  EXPECT_TRUE(QRegularExpression("^ *Serial Number: +SN-0$").match(pages[0][1]).hasMatch());
  EXPECT_TRUE(QRegularExpression("^ *Firmware Revision: +1.02$").match(pages[0][2]).hasMatch());
  EXPECT_TRUE(QRegularExpression("^ *Incident Number +Time +Date$").match(pages[0][3]).hasMatch());
  const std::string info = Output({"/usr/bin/pdfinfo", file});
  // pdfinfo reports the document title; the printed report is expected to carry the title "test".
  EXPECT_TRUE(
      QRegularExpression("(^|\n)Title: +test\n").match(QString::fromStdString(info)).hasMatch())
      << info;
}

TEST(CPPHistory, ALongHistoryContinuesWithTheHeadingOneInchFromTheTop) {
  test::PageRig rig(kBay);
  // Writes 200 records whose times cycle through hours 0 to 23 and minutes 0 to 59, with the
  // minutes padded to two digits. For example, i = 65 gives "17:05 10/23/98".
  for (int i = 0; i < 200; ++i)
    Store(rig, 2,
          std::to_string(i % 24) + ":" + (i % 60 < 10 ? "0" : "") + std::to_string(i % 60) +
              " 10/23/98");
  CPPHistory page(rig.table(), rig.stores.history);
  test::ShowPage(page);
  page.LoadHistory(2);
  const std::string file = rig.dir.File("long.pdf");
  Printed printed(page, file);
  ASSERT_EQ(printed.boxes.size(), 1u);
  EXPECT_EQ(printed.boxes[0].text, "Print Complete.");

  const std::vector<QStringList> pages = PdfPages(file);
  ASSERT_GE(pages.size(), 2u);
  int rows = 0;
  const QRegularExpression row("^( +)(\\d+)( +)(\\d{1,2}:\\d\\d)( +)(10/23/98)$");
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const QStringList& lines = pages[p];
    const int heading = p == 0 ? 3 : 0;
    ASSERT_GT(lines.size(), heading);
    EXPECT_TRUE(lines[heading].trimmed().startsWith("Incident Number")) << "page " << p + 1;
    const int timeColumn = lines[heading].indexOf("Time");
    const int dateColumn = lines[heading].indexOf("Date");
    const int numberColumn = lines[heading].indexOf("Incident");
    for (int i = heading + 1; i < lines.size(); ++i) {
      const QRegularExpressionMatch m = row.match(lines[i]);
      ASSERT_TRUE(m.hasMatch()) << "page " << p + 1 << ": " << lines[i].toStdString();
      ++rows;
      // Numbering runs on across pages without restarting, so the final count must come to 200.
      EXPECT_EQ(m.captured(2).toInt(), rows);
      // The rows' time and date stand under the heading's; the number is indented under it.
      EXPECT_NEAR(m.capturedStart(4), timeColumn, 1) << lines[i].toStdString();
      EXPECT_NEAR(m.capturedStart(6), dateColumn, 1) << lines[i].toStdString();
      EXPECT_GT(m.capturedStart(2), numberColumn) << lines[i].toStdString();
    }
  }
  EXPECT_EQ(rows, 200);

  // Where each page's heading lies: 1 inch (72 points) from the top, 1¼ inch from the left.
  const QString boxes = QString::fromStdString(Output({"/usr/bin/pdftotext", "-bbox", file, "-"}));
  const QRegularExpression incident(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>Incident</word>");
  int headings = 0;
  for (auto it = incident.globalMatch(boxes); it.hasNext(); ++headings) {
    const QRegularExpressionMatch m = it.next();
    // 90 points is 1¼ inch. The first page's heading sits below the drive lines, so its top is
    // checked only on later pages.
    EXPECT_NEAR(m.captured(1).toDouble(), 90.0, 1.0);
    if (headings > 0) {
      EXPECT_NEAR(m.captured(2).toDouble(), 72.0, 3.0) << "page " << headings + 1;
    }
  }
  // Every page must carry exactly one heading.
  EXPECT_EQ(headings, static_cast<int>(pages.size()));
}

TEST(CPPHistory, CancellingThePrintDialogPrintsAndShowsNothing) {
  test::PageRig rig(kBay);
  CPPHistory page(rig.table(), rig.stores.history);
  test::ShowPage(page);
  const std::string file = rig.dir.File("cancelled.pdf");
  Printed printed(page, file, true);
  EXPECT_TRUE(printed.boxes.empty());
  EXPECT_EQ(printed.owner_, &page) << "the print dialog belongs to the page";
  // A cancelled chooser shows no notice and writes no file.
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(CPPHistory, AReportThatCannotBeWrittenIsNotCalledComplete) {
  test::PageRig rig(kBay);
  CPPHistory page(rig.table(), rig.stores.history);
  test::ShowPage(page);
  // The parent directory does not exist, so the PDF cannot be written, and the notice must report
  // failure instead of completion.
  Printed printed(page, rig.dir.File("no-such-directory/report.pdf"));
  ASSERT_EQ(printed.boxes.size(), 1u);
  EXPECT_EQ(printed.boxes[0].text, QString::fromLatin1(PRINT_FAILED_TEXT));
  EXPECT_EQ(printed.boxes[0].title, "Printer Notice");
}

TEST(LayOutHistoryReport, PlacesTheLinesInPrinterPixels) {
  const ReportDrive drive{"MODEL", "SERIAL", "FW"};
  std::vector<QString> rows;
  for (int i = 1; i <= 30; ++i) rows.push_back(QString("\t%1\t9:05\t10/23/98").arg(i));
  // 600 dpi, 11 inches printable, 100-pixel lines: 1 inch margins leave 9 inches.
  const ReportLayout layout = LayOutHistoryReport(600, 600, 6600, 100, drive, rows);
  // The left edge is 1¼ inch at 600 dpi: 1.25 × 600 = 750.
  EXPECT_EQ(layout.left, 750);
  EXPECT_EQ(layout.tabUnit, 60);
  // Both sets of stops are multiples of tabUnit. The heading uses 20, 40 and 60 units; rows use 3,
  // 20 and 40 units, which sets the number slightly in from the left.
  EXPECT_EQ(ReportTabStops(layout, true), (std::vector<int>{1200, 2400, 3600}));
  EXPECT_EQ(ReportTabStops(layout, false), (std::vector<int>{180, 1200, 2400}));
  ASSERT_GE(layout.lines.size(), 5u);
  EXPECT_EQ(layout.lines[0].text, "Model Number:\tMODEL");
  // The first line sits one inch (600 pixels) down, and each following line is one pitch of 100
  // lower.
  EXPECT_EQ(layout.lines[0].y, 600);
  EXPECT_EQ(layout.lines[2].text, "Firmware Revision:\tFW");
  EXPECT_EQ(layout.lines[2].y, 800);
  EXPECT_EQ(layout.lines[3].text, "Incident Number\tTime\tDate");
  EXPECT_EQ(layout.lines[3].y, 1000) << "two pitches below the firmware line";
  // Page one has room for rows at 1100 to 5900, above the bottom margin at 6000: 49 rows.
  int firstPageRows = 0;
  for (const ReportLine& line : layout.lines)
    if (line.page == 0 && !line.headingStops) ++firstPageRows;
  EXPECT_EQ(firstPageRows, 30);
  EXPECT_EQ(layout.pageCount, 1);

  // Pads the list to 120 rows; the 90 new rows are all the same.
  rows.resize(120, "\tx\ty\tz");
  const ReportLayout longer = LayOutHistoryReport(600, 600, 6600, 100, drive, rows);
  // Later pages start their heading at 600 and have rows from 700 to 5900, which is 53 rows. 120 −
  // 49 − 53 leaves 18 rows for page three.
  EXPECT_EQ(longer.pageCount, 3);  // 49 + 53 + 18
  int rowsOn[3] = {};
  for (const ReportLine& line : longer.lines) {
    if (!line.headingStops) ++rowsOn[line.page];
    if (line.page > 0 && line.text == REPORT_HEADING) {
      EXPECT_EQ(line.y, 600);
    }
  }
  EXPECT_EQ(rowsOn[0], 49);
  EXPECT_EQ(rowsOn[1], 53);
  EXPECT_EQ(rowsOn[2], 18);

  // A page too short for its margins still takes a row each, and the report ends.
  const ReportLayout cramped = LayOutHistoryReport(600, 600, 1000, 100, drive, rows);
  EXPECT_EQ(cramped.pageCount, 120);
}

}  // namespace
}  // namespace dv

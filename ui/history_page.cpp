/*
 * The History page shows the failure incidents of one drive. LoadHistory fills the list from the
 * history store. AddIncident adds rows live, through the hook that ConnectHistoryPage puts in the
 * drive table. OnPrint passes the list's rows, joined with tabs, to PrintHistoryReport. The fields
 * shownHistoryDrive, incidentCount and lastNumber are shared between these methods. LoadHistory
 * resets them, and AddIncident carries the numbering on from incidentCount. Both methods return
 * early until OnInitDialog has run on the page's first show.
 */
#include "ui/history_page.h"

#include <QEvent>
#include <QHeaderView>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTreeWidget>

#include <array>
#include <vector>

#include "ui/history_report.h"
#include "ui/info_sheet_globals.h"
#include "ui/list_columns.h"
#include "ui/message_box.h"

namespace dv {
namespace {

// A column's heading, and the least width FitListColumns may give it.
struct Column {
  const char* heading;
  int width;
};
constexpr Column COLUMNS[] = {{"Failure Incident", 170}, {"Time", 100}, {"Date", 100}};

// The dialog edits `printer` in place, so on acceptance the chosen printer or file is already set
// when OnPrint goes on to print.
bool ChooseWithPrintDialog(QPrinter& printer, QWidget* owner) {
  QPrintDialog dialog(&printer, owner);
  dialog.setMinMax(1, 1);
  printer.setFromTo(1, 1);
  return dialog.exec() == QDialog::Accepted;
}

// Callers check that `index` is within 0 to DRIVE_COUNT - 1 before this reads the table.
bool IsCapable(const CDriveTable& table, int index) {
  return table.drives[index].smartCapable != 0;
}

}  // namespace

// The split is at the first blank only. "9:05 10/23/98" gives ("9:05", "10/23/98"), and "9:05"
// gives ("9:05", "").
std::pair<QString, QString> SplitIncident(std::string_view text) {
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return {QString::fromLatin1(text), QString()};
  return {QString::fromLatin1(text.substr(0, blank)), QString::fromLatin1(text.substr(blank + 1))};
}

// A null page clears the hook, so that incidents found after the window closes are no longer
// delivered to a page that is gone.
void ConnectHistoryPage(CDriveTable& table, CPPHistory* page) {
  if (!page) {
    table.hooks.addIncident = nullptr;
    return;
  }
  table.hooks.addIncident = [page](int index, const char* text) { page->AddIncident(index, text); };
}

CPPHistory::CPPHistory(const CDriveTable& table, HistoryStore& history, QWidget* parent)
    : CPropertyPage(QStringLiteral("History"), 327, 146, parent),
      choosePrinter(ChooseWithPrintDialog),
      incidentList(new QTreeWidget),
      printButton(new QPushButton(QStringLiteral("&Print"))),
      table_(table),
      history_(history),
      template_(*this, TemplateWidth(), TemplateHeight()) {
  // This global is reset each time a page is built, so until a drive is loaded OnPrint reports on
  // drive 0.
  shownHistoryDrive = 0;
  incidentList->setRootIsDecorated(false);
  incidentList->setItemsExpandable(false);
  incidentList->setUniformRowHeights(true);
  incidentList->setAllColumnsShowFocus(true);
  // Positions and sizes are in the page's dialog units; Place converts them for the current font.
  template_.Add(incidentList, 5, 5, 316, 118);
  template_.Add(printButton, 139, 127, 49, 14);
  template_.Place();
  connect(printButton, &QPushButton::clicked, this, [this] { OnPrint(); });
}

// This runs once, on the first show. The headings are set before the columns are fitted, so that
// each heading's width counts.
void CPPHistory::OnInitDialog() {
  QStringList headings;
  for (const Column& column : COLUMNS) headings << QString::fromLatin1(column.heading);
  incidentList->setHeaderLabels(headings);
  FitColumns();
  // Without this the last column would stretch to fill the view instead of keeping its fitted
  // width.
  incidentList->header()->setStretchLastSection(false);
  const int selected = SheetSelectedDrive();
  if (selected >= 0) LoadHistory(selected);
}

// New rows are numbered after the last one; lastNumber follows the newest.
void CPPHistory::AppendRow(const QString& number, const QString& time, const QString& date) {
  lastNumber = number;
  incidentList->addTopLevelItem(new QTreeWidgetItem(QStringList{number, time, date}));
  FitColumns();
}

void CPPHistory::FitColumns() {
  std::vector<int> widths;
  for (const Column& column : COLUMNS) widths.push_back(column.width);
  FitListColumns(*incidentList, widths);
}

void CPPHistory::LoadHistory(int index) {
  // Until the page has been shown this returns at once; OnInitDialog then loads the selected
  // drive.
  if (!WindowExists() || index < 0 || index >= DRIVE_COUNT) return;
  printButton->setEnabled(IsCapable(table_, index));
  incidentCount = 0;
  messageText.clear();
  shownHistoryDrive = index;
  incidentList->clear();
  // Rows are gathered first and added at once: a long history would otherwise make the list
  // reorganise itself after every row.
  QList<QTreeWidgetItem*> rows;
  // The buffer is one byte longer than a record and is cleared on every pass. A record that fills
  // it therefore still ends in a NUL, and nothing from a longer earlier record is left behind.
  std::array<char, HISTORY_RECORD_SIZE + 1> buffer{};
  for (std::size_t n = 0;; ++n) {
    buffer.fill('\0');
    // Records are read in order from n = 0 until the store returns 0.
    if (history_.ReadFailureRecord(index, HISTORY_RECORD_SIZE, n, buffer.data()) == 0) break;
    ++incidentCount;
    // The view reaches only up to the first NUL in the buffer.
    const auto [time, date] = SplitIncident(buffer.data());
    lastNumber = QString::number(incidentCount);
    rows.append(new QTreeWidgetItem(QStringList{lastNumber, time, date}));
  }
  incidentList->addTopLevelItems(rows);
  FitColumns();
  // With no incidents, one message row takes the place of the list. For example, a capable drive
  // at index 1 shows "Drive 1 has not logged any errors.". incidentCount stays 0, so a later
  // AddIncident numbers its row 1, below the message.
  if (incidentCount > 0) return;
  messageText =
      QString::fromLatin1(IsCapable(table_, index) ? "Drive %1 has not logged any errors."
                                                   : "Drive %1 is not S.M.A.R.T. capable.")
          .arg(index);
  // The message runs across the whole row rather than being cut at the first column's edge.
  auto* message = new QTreeWidgetItem(QStringList{messageText});
  incidentList->addTopLevelItem(message);
  // The span is set only after the item has been added, because it is kept by the view.
  // FitListColumns skips spanned rows, so the message never widens the first column.
  message->setFirstColumnSpanned(true);
}

void CPPHistory::AddIncident(int index, const char* text) {
  if (!WindowExists() || index < 0 || index >= DRIVE_COUNT || !text) return;
  printButton->setEnabled(IsCapable(table_, index));
  // Incidents of other drives are kept only in the store, and they appear when that drive is
  // loaded.
  if (index != shownHistoryDrive) return;
  ++incidentCount;
  const auto [time, date] = SplitIncident(text);
  AppendRow(QString::number(incidentCount), time, date);
}

// Each row takes the form "\t1\t9:05\t10/23/98", with the leading tab that the report's row stops
// expect. reportText keeps the same rows joined with CRLF. A cancelled dialog prints nothing and
// shows no notice.
void CPPHistory::OnPrint() {
  reportText.clear();
  std::vector<QString> rows;
  for (int i = 0; i < incidentList->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = incidentList->topLevelItem(i);
    const QString row = QLatin1Char('\t') + item->text(0) + QLatin1Char('\t') + item->text(1) +
                        QLatin1Char('\t') + item->text(2);
    reportText += row + QStringLiteral("\r\n");
    rows.push_back(row);
  }
  QPrinter printer(QPrinter::HighResolution);
  if (!choosePrinter(printer, this)) return;
  const bool printed =
      PrintHistoryReport(printer, ReportDriveOf(table_.drives[shownHistoryDrive]), rows);
  // A report that never reached the printer or file is not called complete.
  MessageBox(this, QString::fromLatin1(printed ? PRINT_COMPLETE_TEXT : PRINT_FAILED_TEXT),
             QString::fromLatin1(PRINTER_NOTICE_CAPTION),
             printed ? MB_OK : MB_OK | MB_ICONEXCLAMATION);
}

// The page draws nothing of its own; it only frames the selected drive's button again.
void CPPHistory::paintEvent(QPaintEvent*) {
  RestoreSheetFrames(0);
}

void CPPHistory::changeEvent(QEvent* event) {
  // A new font changes the size of a dialog unit, so the controls are placed again.
  if (event->type() == QEvent::FontChange) template_.Place();
  CPropertyPage::changeEvent(event);
}

}  // namespace dv

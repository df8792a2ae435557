// The History page: the failure incidents stored for the selected drive, one row each with its
// number, time and date, new incidents added while the window is open, and the list printed as
// a report headed by the drive's model number, serial number and firmware revision.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "engine/drive_table.h"
#include "history/history_store.h"
#include "ui/dialog_template.h"
#include "ui/property_page.h"

class QPrinter;
class QPushButton;
class QTreeWidget;

namespace dv {

class CPPHistory;

// The drive whose history the History page last loaded.
inline int32_t shownHistoryDrive = 0;

inline constexpr const char* PRINT_COMPLETE_TEXT = "Print Complete.";
inline constexpr const char* PRINT_FAILED_TEXT =
    "The failure history could not be printed: the printer or file could not be written.";
inline constexpr const char* PRINTER_NOTICE_CAPTION = "Printer Notice";

// A time stamp split at its first blank into time and date. Without a blank, all of it is the
// time.
std::pair<QString, QString> SplitIncident(std::string_view text);

// While the drive information window is open, the incidents the health check finds go straight
// to its History page as well as to the store. Call with the page when the window opens and
// with null when it closes.
void ConnectHistoryPage(CDriveTable& table, CPPHistory* page);

class CPPHistory : public CPropertyPage {
 public:
  CPPHistory(const CDriveTable& table, HistoryStore& history, QWidget* parent = nullptr);

  // Lists the stored incidents of drive `index` (0 to 3). Does nothing until the page has been
  // shown for the first time; it loads the selected drive then.
  void LoadHistory(int index);
  // Adds the incident `text` (a time stamp) below the rows when drive `index` is the one shown.
  void AddIncident(int index, const char* text);
  // Asks for a printer and prints the list as a report.
  void OnPrint();

  // How the user chooses the printer: the print dialog, owned by the page. False when the user
  // cancels. Tests put a PDF file in its place.
  std::function<bool(QPrinter& printer, QWidget* owner)> choosePrinter;

  QTreeWidget* incidentList;
  QString lastNumber;
  QString messageText;
  QString reportText;
  int32_t incidentCount = 0;
  QPushButton* printButton;

 protected:
  void OnInitDialog() override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void AppendRow(const QString& number, const QString& time, const QString& date);
  // Each column as wide as its heading and entries need, and at least its own width.
  void FitColumns();

  const CDriveTable& table_;
  HistoryStore& history_;
  DialogTemplate template_;
};

}  // namespace dv

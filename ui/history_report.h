// The printed failure history of one drive: the drive's model, serial number and firmware
// revision, then the incident list under its heading, continued on as many pages as it needs,
// each continuation starting with the heading. Positions are in the printer's pixels from the
// top-left corner of its printable area: a 1¼-inch left edge, 1 inch at the top and bottom.
#pragma once

#include <QString>

#include <string>
#include <vector>

#include "engine/drive_table.h"

class QPrinter;

namespace dv {

inline constexpr const char* REPORT_DOCUMENT_NAME = "test";
inline constexpr const char* REPORT_HEADING = "Incident Number\tTime\tDate";

// The drive lines at the top of the first page.
struct ReportDrive {
  std::string model;     // at most 40 characters, up to any NUL
  std::string serial;    // at most 20
  std::string firmware;  // at most 8
};
ReportDrive ReportDriveOf(const DriveRecord& record);

// One line of the report: where it goes and which tab stops expand it.
struct ReportLine {
  int page = 0;               // from 0
  int y = 0;                  // top of the text
  QString text;               // tabs included
  bool headingStops = false;  // the heading's stops (2, 4, 6 in); else the rows' (0.3, 2, 4 in)
};

struct ReportLayout {
  int left = 0;     // the tab origin: 1¼ inch
  int tabUnit = 0;  // a tenth of an inch
  int pageCount = 0;
  std::vector<ReportLine> lines;
};

// Lays out the report for a printer of `dpiX` × `dpiY` pixels per inch whose printable area is
// `pageHeight` pixels high, with lines `pitch` pixels apart. `rows` are the report's rows
// ("\t1\t9:05\t10/23/98"). Every page takes at least one row, so that a page too short for
// its margins cannot make the report run on for ever.
ReportLayout LayOutHistoryReport(int dpiX, int dpiY, int pageHeight, int pitch,
                                 const ReportDrive& drive, const std::vector<QString>& rows);

// The tab stops of a line, in pixels from the tab origin.
std::vector<int> ReportTabStops(const ReportLayout& layout, bool headingStops);

// Prints the report on `printer` (already chosen: a real printer or a PDF file) as the document
// "test". False when the printer could not be started or could not take a new page.
bool PrintHistoryReport(QPrinter& printer, const ReportDrive& drive,
                        const std::vector<QString>& rows);

}  // namespace dv

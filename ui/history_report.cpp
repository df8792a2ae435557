/*
 * A history report is built in two stages. LayOutHistoryReport gives every line a page and a top
 * y, using only the numbers it is given. PrintHistoryReport measures the line pitch with its
 * painter, lays out the report, and draws each line with DrawTabbed, starting a new page whenever
 * a line's page number changes. ReportTabStops turns stops given in tenths of an inch into pixels
 * by multiplying them by tabUnit.
 */
#include "ui/history_report.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

#include "engine/identify.h"

namespace dv {
namespace {

// These stops are in tenths of an inch from the tab origin.
constexpr int HEADING_STOPS[] = {20, 40, 60};
constexpr int ROW_STOPS[] = {3, 20, 40};

// Draws `text` with its top at `y`, each tab moving on to the next stop beyond what is drawn
// (relative to `origin`); past the last stop a tab is a blank's width.
void DrawTabbed(QPainter& painter, int origin, int y, const QString& text,
                const std::vector<int>& stops) {
  const QFontMetrics metrics = painter.fontMetrics();
  int x = origin;
  const QStringList pieces = text.split(QLatin1Char('\t'));
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    if (i > 0) {
      // The first stop strictly to the right of x is used. For example, at 600 dpi the origin is
      // 750; after "Model Number:" ends at x 1100, the stop 20 × 60 puts the next piece at 1950.
      const auto next =
          std::find_if(stops.begin(), stops.end(), [&](int stop) { return origin + stop > x; });
      x = next != stops.end() ? origin + *next : x + metrics.horizontalAdvance(QLatin1Char(' '));
    }
    // drawText places text by its baseline, so adding the ascent puts the top of the text at y.
    painter.drawText(x, y + metrics.ascent(), pieces[i]);
    x += metrics.horizontalAdvance(pieces[i]);
  }
}

}  // namespace

ReportDrive ReportDriveOf(const DriveRecord& record) {
  return {DriveModel(record), DriveSerial(record), DriveFirmware(record)};
}

ReportLayout LayOutHistoryReport(int dpiX, int dpiY, int pageHeight, int pitch,
                                 const ReportDrive& drive, const std::vector<QString>& rows) {
  ReportLayout layout;
  // At 600 dpi, the left edge is 750 and tabUnit is 60.
  layout.left = static_cast<int>(dpiX * 1.25);
  layout.tabUnit = dpiX / 10;
  const int bottom = pageHeight - dpiY;
  int page = 0;
  int y = dpiY;
  auto add = [&](const QString& text, bool headingStops) {
    layout.lines.push_back({page, y, text, headingStops});
    y += pitch;
  };
  add(QStringLiteral("Model Number:\t") + QString::fromLatin1(drive.model.substr(0, 40)), true);
  add(QStringLiteral("Serial Number:\t") + QString::fromLatin1(drive.serial.substr(0, 20)), true);
  add(QStringLiteral("Firmware Revision:\t") + QString::fromLatin1(drive.firmware.substr(0, 8)),
      true);
  // This leaves one blank line between the drive lines and the first heading.
  y += pitch;
  std::size_t next = 0;
  for (;;) {
    add(QString::fromLatin1(REPORT_HEADING), true);
    const std::size_t first = next;
    while (next < rows.size() && (y < bottom || next == first)) add(rows[next++], false);
    if (next >= rows.size()) break;
    ++page;
    y = dpiY;
  }
  layout.pageCount = page + 1;
  return layout;
}

std::vector<int> ReportTabStops(const ReportLayout& layout, bool headingStops) {
  std::vector<int> stops;
  for (int stop : headingStops ? HEADING_STOPS : ROW_STOPS) stops.push_back(stop * layout.tabUnit);
  return stops;
}

bool PrintHistoryReport(QPrinter& printer, const ReportDrive& drive,
                        const std::vector<QString>& rows) {
  printer.setDocName(QString::fromLatin1(REPORT_DOCUMENT_NAME));
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  // The pitch is 1.5 times the height of "Xy" in the painter's font.
  const int pitch =
      painter.boundingRect(QRect(), Qt::AlignLeft, QStringLiteral("Xy")).height() * 3 / 2;
  const ReportLayout layout = LayOutHistoryReport(printer.logicalDpiX(), printer.logicalDpiY(),
                                                  printer.height(), pitch, drive, rows);
  int page = 0;
  for (const ReportLine& line : layout.lines) {
    if (line.page != page) {
      if (!printer.newPage()) return false;
      page = line.page;
    }
    DrawTabbed(painter, layout.left, line.y, line.text, ReportTabStops(layout, line.headingStops));
  }
  return painter.end();
}

}  // namespace dv

// The drive information window with the desktop's font (DejaVu Sans, whose words run wider than
// its average letter): every page's one-line texts whole, the About page's explanation on its
// own lines, and every list column as wide as its heading and entries need.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "support/bay_session.h"
#include "ui/about_page.h"
#include "ui/capacity_info_page.h"
#include "ui/configure_page.h"
#include "ui/drive_parameters_page.h"
#include "ui/history_page.h"
#include "ui/info_sheet_globals.h"
#include "ui/ps_diskvigil.h"
#include "ui/status_page.h"

namespace dv {
namespace {

// A bay whose volumes have long roots and large figures, as a Linux machine's have.
std::string LinuxBay() {
  // The second drive's SMART status is "exceeded". Both volumes are on drive 0, with totals up to
  // 999999999999 bytes, so the capacity figures are wide.
  return R"({"drives": [
    {"index": 0, "identify": {"model": "HALCYON HX4000-AT", "serial": "1", "cylinders": 100},
     "smart": {}},
    {"index": 1, "identify": {"model": "ORRIN DL-2150A", "serial": "2", "cylinders": 100},
     "smart": {"status": ["exceeded"]}}],
   "volumes": [
    {"root": "/", "drive": 0, "totalBytes": 39999999999, "freeBytes": 5200000000},
    {"root": "/home", "drive": 0, "totalBytes": 999999999999, "freeBytes": 48000000000}]})";
}

// The one-line text of a control that must stay whole, and the width it needs; 0 for none.
int Needed(const QWidget& control, QString& text) {
  // A label is skipped (0) if it wraps, is empty or is hidden within its parent. Otherwise it
  // needs its size hint width.
  if (auto* label = qobject_cast<const QLabel*>(&control)) {
    if (label->wordWrap() || label->text().isEmpty() || !label->isVisibleTo(label->parentWidget()))
      return 0;
    text = label->text();
    return label->sizeHint().width();
  }
  // Only check boxes, radio buttons and push buttons count. Any other button kind returns 0.
  if (auto* box = qobject_cast<const QAbstractButton*>(&control)) {
    if (!qobject_cast<const QCheckBox*>(box) && !qobject_cast<const QRadioButton*>(box) &&
        !qobject_cast<const QPushButton*>(box))
      return 0;
    text = box->text();
    // The ampersand is removed because it marks the mnemonic and is not drawn. The need is the
    // text's advance plus two average letters, so an advance of 28 with 6-pixel letters needs 40.
    if (qobject_cast<const QPushButton*>(box)) {
      text.remove(QLatin1Char('&'));
      return box->fontMetrics().horizontalAdvance(text) + 2 * box->fontMetrics().averageCharWidth();
    }
    // For check and radio buttons the size hint includes the indicator.
    return box->sizeHint().width();
  }
  return 0;
}

// Every column must be at least as wide as its heading's hint, and every top-level entry strictly
// narrower than its column. A row spanning the first column is measured once, against the
// viewport, and skipped for the other columns.
void ExpectColumnsFit(const QTreeWidget& list, const std::string& page) {
  const QFontMetrics metrics(list.font());
  for (int column = 0; column < list.columnCount(); ++column) {
    EXPECT_GE(list.columnWidth(column), list.header()->sectionSizeHint(column))
        << page << ": heading of column " << column;
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
      const QTreeWidgetItem* item = list.topLevelItem(row);
      const QString text = item->text(column);
      if (item->isFirstColumnSpanned()) {
        if (column == 0) {
          EXPECT_GT(list.viewport()->width(), metrics.horizontalAdvance(text))
              << page << ": " << text.toStdString();
        }
        continue;
      }
      EXPECT_GT(list.columnWidth(column), metrics.horizontalAdvance(text))
          << page << ": " << text.toStdString() << " in column " << column;
    }
  }
}

// Runs once per point size. The font is set for the whole application in SetUp and restored in
// TearDown, so later tests get the font they had.
class PageTextFit : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    saved_ = QApplication::font();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(GetParam());
    QApplication::setFont(font);
  }
  void TearDown() override { QApplication::setFont(saved_); }
  QFont saved_;
};

TEST_P(PageTextFit, EveryPageKeepsItsTextsWholeAndItsColumnsWideEnough) {
  test::BaySession bay(LinuxBay());
  MonitorState state;
  Settings settings = LoadSettings(bay.session->settings(), 80);
  CPPDParams parameters(bay.table());
  CPPSStatus status(bay.table(), bay.history(), [] {});
  CPPHistory history(bay.table(), bay.history());
  CPPConfig configure(bay.table(), settings, bay.session->settings());
  CPPCapInfo capacity(bay.table());
  CPPAbout about(state);
  CPSDiskvigil sheet(QStringLiteral("Diskvigil"), nullptr, PAGE_DRIVE_PARAMETERS, bay.table(),
                     state);
  // The shared page pointers refer to these local objects. They are cleared at the end so that
  // nothing points at them once the test returns.
  theSheet = &sheet;
  statusPage = &status;
  historyPage = &history;
  capacityPage = &capacity;
  parametersPage = &parameters;
  const std::pair<int, CPropertyPage*> pages[] = {{PAGE_DRIVE_PARAMETERS, &parameters},
                                                  {PAGE_STATUS, &status},
                                                  {PAGE_HISTORY, &history},
                                                  {PAGE_CONFIGURE, &configure},
                                                  {PAGE_CAPACITY_INFO, &capacity},
                                                  {PAGE_ABOUT, &about}};
  for (const auto& [index, page] : pages) sheet.AddPage(index, page);
  sheet.show();
  const QString shots = qEnvironmentVariable("DV_PAGE_SCREENSHOTS");
  // Each page is measured for both drives. processEvents lets the layout settle after the drive
  // and tab change, before any width is read.
  for (int drive : {0, 1}) {
    sheet.SelectDrive(drive);
    for (const auto& [index, page] : pages) {
      sheet.SetActivePage(index);
      QApplication::processEvents();
      const std::string name = page->Caption().toStdString() + ", drive " + std::to_string(drive) +
                               ", " + std::to_string(GetParam()) + " pt";
      // Only the page's direct children are checked. For skipped controls Needed gives 0, which
      // always passes.
      for (const QWidget* control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QString text;
        const int needed = Needed(*control, text);
        EXPECT_LE(needed, control->width()) << name << ": \"" << text.toStdString() << "\"";
      }
      // Lists are found at any depth below the page.
      for (const QTreeWidget* list : page->findChildren<QTreeWidget*>())
        ExpectColumnsFit(*list, name);
      // Each line of a kept-whole edit, plus the document margin on both sides, must be strictly
      // narrower than the viewport. A margin of 4 adds 8 pixels.
      for (const QPlainTextEdit* edit : page->LinesKeptWhole()) {
        const QFontMetrics metrics(edit->font());
        const int margins = 2 * static_cast<int>(edit->document()->documentMargin());
        for (const QString& line : edit->toPlainText().split(QLatin1Char('\n')))
          EXPECT_LT(metrics.horizontalAdvance(line) + margins, edit->viewport()->width())
              << name << ": " << line.toStdString();
      }
      // Screenshots are saved only when DV_PAGE_SCREENSHOTS names a directory, one file per size,
      // drive and page index.
      if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        sheet.grab().save(QStringLiteral("%1/%2pt-drive%3-page%4.png")
                              .arg(shots)
                              .arg(GetParam())
                              .arg(drive)
                              .arg(index));
      }
    }
  }
  sheet.OnDone();
  theSheet = nullptr;
  statusPage = nullptr;
  historyPage = nullptr;
  capacityPage = nullptr;
  parametersPage = nullptr;
}

// Debian's default desktop size, and the next size up.
INSTANTIATE_TEST_SUITE_P(DesktopFont, PageTextFit, testing::Values(9, 10));

}  // namespace
}  // namespace dv

/*
 * Fills the Capacity Info page for one drive of the drive table. CapacityFiguresOf turns the
 * drive's volume entries into megabyte totals and one row of text per volume. ShowCapacity stores
 * those totals and the drive's used and free percentages in the page's members, refills the volume
 * list and repaints. DoDataExchange then copies the members into the read-only edits. OnPaint
 * draws the free and used shares as a layered pie and fills the two colour keys to match.
 */
#include "ui/capacity_info_page.h"

#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTreeWidget>

#include <algorithm>

#include "ui/data_exchange.h"
#include "ui/dialog_text_fit.h"
#include "ui/gdi_pie.h"
#include "ui/info_sheet_globals.h"
#include "ui/list_columns.h"
#include "ui/picture_layer.h"
#include "ui/pie_share.h"

namespace dv {
namespace {

constexpr uint64_t MILLION = 1000000;

struct Column {
  const char* heading;
  int width;
};
constexpr Column COLUMNS[] = {{"Part.", 36}, {"Used", 40},  {"Free", 36},
                              {"Total", 40}, {"%Used", 47}, {"%Free", 50}};

// Scales through a double and truncates toward zero, so 2,500,000 bytes gives 2.
int32_t Millions(uint64_t bytes) {
  return static_cast<int32_t>(static_cast<double>(bytes) * 0.000001);
}

QLineEdit* ReadOnlyEdit() {
  auto* edit = new QLineEdit;
  edit->setReadOnly(true);
  return edit;
}

QFrame* ColourKey() {
  auto* key = new QFrame;
  key->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  return key;
}

}  // namespace

// The sign comes before the number, so 42 gives "%42".
std::string PercentText(int32_t percent) {
  return "%" + std::to_string(percent);
}

CapacityFigures CapacityFiguresOf(const DriveRecord& record) {
  CapacityFigures figures;
  uint64_t total = 0, used = 0, free = 0;
  // A negative count gives no volumes, and a count above MAX_VOLUMES reads only MAX_VOLUMES
  // entries.
  const int count = std::clamp(record.volumeCount, 0, MAX_VOLUMES);
  for (int i = 0; i < count; ++i) {
    const VolumeEntry& volume = record.volumes[i];
    total += volume.totalBytes;
    used += volume.usedBytes;
    free += volume.freeBytes;
  }
  figures.totalMB = Millions(total);
  figures.freeMB = Millions(free);
  figures.usedMB = Millions(used);
  // The totals above include every counted volume, but rows stop at the first entry with no
  // letter. Rows use integer division rather than Millions, so a row's figures can differ from the
  // totals' rounding.
  for (int i = 0; i < count; ++i) {
    const VolumeEntry& volume = record.volumes[i];
    if (volume.letter() == '\0') break;
    figures.rows.push_back({volume.root, std::to_string(volume.usedBytes / MILLION),
                            std::to_string(volume.freeBytes / MILLION),
                            std::to_string(volume.totalBytes / MILLION),
                            PercentText(volume.percentUsed), PercentText(volume.percentFree)});
  }
  return figures;
}

CPPCapInfo::CPPCapInfo(CDriveTable& table, QWidget* parent)
    : CPropertyPage(QStringLiteral("Capacity Info"), 327, 146, parent),
      usedKey(ColourKey()),
      freeKey(ColourKey()),
      volumeList(new QTreeWidget),
      usedEdit(ReadOnlyEdit()),
      usedPercentEdit(ReadOnlyEdit()),
      freePercentEdit(ReadOnlyEdit()),
      freeEdit(ReadOnlyEdit()),
      totalEdit(ReadOnlyEdit()),
      table_(table),
      template_(*this, TemplateWidth(), TemplateHeight()) {
  volumeList->setRootIsDecorated(false);
  volumeList->setItemsExpandable(false);
  volumeList->setSelectionMode(QAbstractItemView::SingleSelection);
  volumeList->setAllColumnsShowFocus(true);
  // Columns come from the headings set in OnInitDialog.
  volumeList->setColumnCount(0);
  auto label = [](const char* text) { return new QLabel(QString::fromLatin1(text)); };
  DialogTemplate& t = template_;
  // The chart is drawn at fixed pixels (300 to 420 across): the controls keep left of it and
  // below it with any usual dialog font.
  t.Add(new QGroupBox(QStringLiteral("Drive Capacity")), 5, 3, 138, 139);
  t.Add(volumeList, 11, 14, 126, 72);
  t.Add(label("Capacity:"), 14, 95, 50, 8);
  t.Add(totalEdit, 66, 93, 60, 12);
  t.Add(label("Used space:"), 14, 110, 50, 8);
  t.Add(usedEdit, 66, 108, 60, 12);
  t.Add(label("Free space:"), 14, 125, 50, 8);
  t.Add(freeEdit, 66, 123, 60, 12);
  t.Add(new QGroupBox(QStringLiteral("Graphical Display")), 148, 3, 174, 139);
  t.Add(label("Percent Free:"), 178, 104, 56, 8);
  t.Add(freePercentEdit, 236, 102, 30, 12);
  t.Add(freeKey, 272, 102, 12, 12);
  t.Add(label("Percent Used:"), 178, 122, 56, 8);
  t.Add(usedPercentEdit, 236, 120, 30, 12);
  t.Add(usedKey, 272, 120, 12, 12);
  // Must follow every Add, since placing turns the dialog units given above into widget geometry.
  t.Place();
  new PictureLayer(*this, [this](QPainter& painter) { OnPaint(painter); });
  // Pushes the starting member values into the edits.
  DoDataExchange(false);
}

void CPPCapInfo::DoDataExchange(bool saveAndValidate) {
  UpdateData(saveAndValidate, [this](DataExchange& dx) {
    dx.Text(usedEdit, usedMB);
    dx.Text(usedPercentEdit, usedPercent);
    dx.Text(freePercentEdit, freePercent);
    dx.Text(freeEdit, freeMB);
    dx.Text(totalEdit, totalMB);
  });
}

void CPPCapInfo::OnInitDialog() {
  QStringList headings;
  for (const Column& column : COLUMNS) headings << QString::fromLatin1(column.heading);
  volumeList->setHeaderLabels(headings);
  FitColumns();
  // Turned off after fitting, so the last column keeps its fitted width instead of filling the
  // list.
  volumeList->header()->setStretchLastSection(false);
  // Reads the drive chosen on the sheet. The exchange afterwards shows the new figures even where
  // ShowCapacity returned before its own exchange.
  ShowCapacity(SheetSelectedDrive());
  DoDataExchange(false);
}

void CPPCapInfo::ShowCapacity(int index) {
  // An index out of range leaves every figure unchanged.
  if (index < 0 || index >= DRIVE_COUNT) return;
  usedPercent = table_.DriveUsedPercent(index);
  freePercent = 100 - usedPercent;
  const CapacityFigures figures = CapacityFiguresOf(table_.drives[index]);
  totalMB = figures.totalMB;
  freeMB = figures.freeMB;
  usedMB = figures.usedMB;
  // The figures are stored before this check, so a page without a window still shows them once its
  // window exists.
  if (!WindowExists()) return;
  volumeList->clear();
  for (const CapacityRow& row : figures.rows) {
    QStringList cells;
    for (const std::string& cell : row) cells << QString::fromStdString(cell);
    volumeList->addTopLevelItem(new QTreeWidgetItem(cells));
  }
  FitColumns();
  // Repaints the pie, which reads freePercent.
  update();
  DoDataExchange(false);
}

void CPPCapInfo::FitColumns() {
  std::vector<int> widths;
  for (const Column& column : COLUMNS) widths.push_back(column.width);
  FitListColumns(*volumeList, widths);
}

void CPPCapInfo::OnPaint(QPainter& painter) {
  RestoreSheetFrames(0);
  const QBrush used(QColor(255, 0, 0));
  const QBrush free(QColor(0, 0, 255));
  painter.setPen(QPen(Qt::black, 1));
  const QPoint start(360, 164);
  // The boundary between the two slices follows freePercent around the same centre as start.
  const QPoint share = PieSharePoint(freePercent, 360, 94.5, 70);
  // The chart keeps its place in the Graphical Display box when the page has been stretched
  // across to keep its texts whole, as everything placed in dialog units does.
  painter.save();
  // Shift is how far the point at start.x() moves when the page is stretched across. For example,
  // a point at 360 that moves to 380 gives a shift of 20.
  const int shift = StretchAcross(start.x(), DialogWidthScale(*this)) - start.x();
  painter.translate(shift, 0);
  // Each layer is drawn LAYER_STEP pixels lower than the one before, with the same split.
  for (int layer = 0; layer < CapacityPie::LAYERS; ++layer) {
    const int o = layer * CapacityPie::LAYER_STEP;
    const QPoint down(0, o);
    painter.setBrush(free);
    // The free slice runs from start to the share point, and the used slice below runs back from
    // the share point to start, so together they cover the whole ellipse.
    Pie(painter, CapacityPie::LEFT, CapacityPie::TOP + o, CapacityPie::RIGHT,
        CapacityPie::BOTTOM + o, start + down, share + down);
    painter.setBrush(used);
    Pie(painter, CapacityPie::LEFT, CapacityPie::TOP + o, CapacityPie::RIGHT,
        CapacityPie::BOTTOM + o, share + down, start + down);
  }
  // The keys are filled after the restore because their geometry already follows the placed layout
  // and must not be shifted again.
  painter.restore();
  // The 2-pixel inset leaves the sunken frame visible around the colour.
  painter.fillRect(freeKey->geometry().adjusted(2, 2, -2, -2), free);
  painter.fillRect(usedKey->geometry().adjusted(2, 2, -2, -2), used);
}

void CPPCapInfo::changeEvent(QEvent* event) {
  // Dialog units depend on the font, so the controls are placed again whenever the font changes.
  if (event->type() == QEvent::FontChange) template_.Place();
  CPropertyPage::changeEvent(event);
}

}  // namespace dv

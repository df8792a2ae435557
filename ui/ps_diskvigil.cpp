#include "ui/ps_diskvigil.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

#include "ui/capacity_info_page.h"
#include "ui/dialog_text_fit.h"
#include "ui/dialog_units.h"
#include "ui/drive_button.h"
#include "ui/drive_parameters_page.h"
#include "ui/history_page.h"
#include "ui/info_sheet_globals.h"
#include "ui/picture_layer.h"
#include "ui/property_page.h"
#include "ui/screen_fit.h"
#include "ui/sheet_geometry.h"
#include "ui/status_page.h"

namespace dv {

namespace {

// Space around the tabs and the size of a standard button, in dialog units.
constexpr int MARGIN_DU = 7;
constexpr int BUTTON_WIDTH_DU = 50;
constexpr int BUTTON_HEIGHT_DU = 14;

}  // namespace

CPSDiskvigil::CPSDiskvigil(const QString& caption, QWidget* parent, int startPage,
                           const CDriveTable& table, MonitorState& state)
    : QDialog(parent),
      selector(table),
      table_(table),
      state_(state),
      startPage_(startPage),
      tabs_(new QTabWidget(this)),
      done_(new QPushButton(QStringLiteral("&Done"), this)),
      help_(new QPushButton(QStringLiteral("&Help"), this)) {
  setWindowTitle(caption);
  slots_ = DriveSlots(table);
  // The drive shown first is chosen before any page exists, so that every page, the first one
  // included, starts on it.
  int first = 0;
  for (int i = DRIVE_COUNT - 1; i >= 0; --i)
    if (table.driveFailed[std::size_t(i)]) first = i;
  for (std::size_t i = 0; i < DRIVE_COUNT; ++i) selector.drives[i].selected = int(i) == first;
  selector.redrawFrames = [this] {
    if (frames_) frames_->update(DriveRowRect(helpBottom_));
  };

  done_->setDefault(true);
  connect(done_, &QPushButton::clicked, this, [this] { OnDone(); });
  connect(help_, &QPushButton::clicked, this, [this] {
    if (onHelp) onHelp();
  });
  blinkTimer_.setInterval(BUTTON_BLINK_PERIOD_MS);
  connect(&blinkTimer_, &QTimer::timeout, this, [this] { OnTimer(TIMER_BUTTON_BLINK); });
}

CPSDiskvigil::~CPSDiskvigil() {
  // The pages belong to whoever made them.
  for (CPropertyPage* page : pages_)
    if (page) page->setParent(nullptr);
}

void CPSDiskvigil::AddPage(int index, CPropertyPage* page) {
  if (index < 0 || index >= SHEET_PAGE_SLOTS || !page || pages_[std::size_t(index)]) return;
  int position = 0;
  for (int i = 0; i < index; ++i)
    if (pages_[std::size_t(i)]) ++position;
  pages_[std::size_t(index)] = page;
  page->setFont(font());
  const QRect size = MapDialogRect(*page, 0, 0, page->TemplateWidth(), page->TemplateHeight());
  page->setFixedSize(size.size());
  tabs_->insertTab(position, page, page->Caption());
}

CPropertyPage* CPSDiskvigil::GetPage(int index) const {
  if (index < 0 || index >= SHEET_PAGE_SLOTS) return nullptr;
  return pages_[std::size_t(index)];
}

int CPSDiskvigil::GetActiveIndex() const {
  QWidget* shown = tabs_->currentWidget();
  for (int i = 0; i < SHEET_PAGE_SLOTS; ++i)
    if (shown && pages_[std::size_t(i)] == shown) return i;
  return -1;
}

void CPSDiskvigil::SetActivePage(int index) {
  if (CPropertyPage* page = GetPage(index)) tabs_->setCurrentWidget(page);
}

void CPSDiskvigil::setVisible(bool visible) {
  const bool first = visible && !initialised_;
  if (first) OnInitDialog();
  QDialog::setVisible(visible);
  if (first) {
    raise();
    activateWindow();
  }
}

void CPSDiskvigil::OnInitDialog() {
  initialised_ = true;
  // A start page that is not among the pages leaves the first one showing.
  SetActivePage(startPage_);

  // Laid out in dialog units, a page keeps its proportions with any font; with one whose words
  // run wide (DejaVu Sans) the pages are stretched across until every one-line text is whole,
  // all by the same factor so that they keep one width.
  double stretch = 1.0;
  for (const CPropertyPage* page : pages_)
    if (page) stretch = std::max(stretch, TextShortfall(*page, page->LinesKeptWhole()));
  for (CPropertyPage* page : pages_) {
    if (!page || DialogWidthScale(*page) != 1.0) continue;
    StretchDialogAcross(*page, stretch);
    page->setFixedSize(
        MapDialogRect(*page, 0, 0, page->TemplateWidth(), page->TemplateHeight()).size());
  }

  // The tabs fill the top; the band under them holds Done and Help at the right and the drive
  // row at the left, both placed from the band's bottom edge.
  const QRect margin = MapDialogRect(*this, 0, 0, MARGIN_DU, MARGIN_DU);
  const QSize button = MapDialogRect(*this, 0, 0, BUTTON_WIDTH_DU, BUTTON_HEIGHT_DU).size();
  const QFontMetrics metrics(font());
  const QSize extent(metrics.horizontalAdvance(QStringLiteral("Drive 0")), metrics.height());
  tabs_->move(margin.width(), margin.height());
  // The pages have fixed sizes and no size hint of their own: their minimum is their size.
  tabs_->resize(tabs_->sizeHint().expandedTo(tabs_->minimumSizeHint()));
  const QRect tabs = tabs_->geometry();
  // Room under the tabs for the captions above the drive buttons and for Done.
  const int band = std::max(81 + extent.height(), 65 + button.height());
  const int width =
      std::max(tabs.right() + 1 + margin.width(), DriveButtonRect(DRIVE_COUNT - 1, 0).right() + 1 +
                                                      2 * margin.width() + button.width() + 50);
  const int height = tabs.bottom() + 1 + margin.height() + band;
  setFixedSize(width, height);

  const StandardButtonPlaces places = PlaceStandardButtons(size(), button);
  done_->setGeometry(places.done);
  help_->setGeometry(places.help);
  help_->setEnabled(true);
  help_->show();
  helpBottom_ = places.help.bottom() + 1;

  for (int i = 0; i < DRIVE_COUNT; ++i) {
    const int slot = slots_[std::size_t(i)];
    if (slot < 0) continue;
    auto* driveButton = new CDriveButton(selector, DRIVE_BUTTON_ID + i, this);
    driveButton->setGeometry(DriveButtonRect(slot, helpBottom_));
    connect(driveButton, &QAbstractButton::clicked, this, [this, i] { SelectDrive(i); });
    driveButtons_[std::size_t(i)] = driveButton;
    auto* caption = new QLabel(QStringLiteral("Drive %1").arg(i), this);
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    caption->setGeometry(DriveCaptionRect(slot, helpBottom_, extent));
    driveCaptions_[std::size_t(i)] = caption;
  }

  ++state_.sheetOpenCount;
  blinkFlags = table_.driveFailed;
  bool anyBlinks = false;
  for (int i = 0; i < DRIVE_COUNT; ++i) {
    selector.SetBlinking(DRIVE_BUTTON_ID + i, blinkFlags[std::size_t(i)] ? 1 : 0);
    anyBlinks = anyBlinks || blinkFlags[std::size_t(i)];
  }
  // The timer only swaps pictures: without a failed drive it has nothing to do.
  if (anyBlinks) blinkTimer_.start();

  // The frames of the drive row, over the controls.
  frames_ = new PictureLayer(
      *this, [this](QPainter& painter) { selector.DrawFrames(painter, slots_, helpBottom_); });
  // On a screen too small for it (a 1024 x 768 one at scale 2), the window scrolls.
  FitToScreen(*this);

  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - this->width()) / 2,
         area.y() + (area.height() - this->height()) / 3);
  }
  selector.Select(-1, 0);
}

void CPSDiskvigil::SelectDrive(int index) {
  if (index < 0 || index >= DRIVE_COUNT) return;
  if (statusPage) statusPage->ShowDriveStatus(index);
  if (parametersPage) parametersPage->ShowDriveParameters(index);
  if (historyPage) historyPage->LoadHistory(index);
  if (capacityPage) capacityPage->ShowCapacity(index);
  selector.Select(index, 0);
  if (CDriveButton* button = driveButtons_[std::size_t(index)]) button->repaint();
}

void CPSDiskvigil::OnTimer(unsigned identifier) {
  if (identifier != TIMER_BUTTON_BLINK) return;
  for (std::size_t i = 0; i < DRIVE_COUNT; ++i)
    if (blinkFlags[i] && driveButtons_[i]) driveButtons_[i]->repaint();
}

void CPSDiskvigil::OnDone() {
  state_.sheetOpenCount = 0;
  done(0);
}

void CPSDiskvigil::reject() {
  OnDone();
}

void CPSDiskvigil::closeEvent(QCloseEvent* event) {
  // The close box asks the monitor whether to quit; the window stays counted as open until the
  // question is answered.
  state_.quitRequested = 1;
  done(0);
  event->accept();
}

}  // namespace dv

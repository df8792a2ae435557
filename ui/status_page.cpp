/*
 * Shows one drive's S.M.A.R.T. state on a property page. ShowDriveStatus reads the drive's last
 * failure record from the history store and combines it with the drive table's flags into a
 * DriveStatusView, which it copies into the public fields and banner number. Once the window
 * exists, UpdateData moves those fields into the labels and paintEvent draws the banner.
 * OnInitDialog lays out the controls and then fills the page for the sheet's chosen drive; Manual
 * Test checks that drive and shows it again.
 */
#include "ui/status_page.h"

#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <array>
#include <cstring>

#include "ui/data_exchange.h"
#include "ui/dialog_units.h"
#include "ui/info_sheet_globals.h"
#include "ui/transparent_bitmap.h"

namespace dv {

CPPSStatus::CPPSStatus(CDriveTable& table, HistoryStore& history,
                       std::function<void()> onFailureFound, QWidget* parent)
    : CPropertyPage(QStringLiteral("Status"), STATUS_PAGE_WIDTH_DU, STATUS_PAGE_HEIGHT_DU, parent),
      table_(table),
      history_(history),
      onFailureFound_(std::move(onFailureFound)),
      informationBox_(new QGroupBox(QStringLiteral("S.M.A.R.T. Information"), this)),
      correctiveBox_(new QGroupBox(QStringLiteral("Corrective Action"), this)),
      statusCaption_(new QLabel(QStringLiteral("S.M.A.R.T. STATUS:"), this)),
      statusValue_(new QLabel(this)),
      dateCaption_(new QLabel(QStringLiteral("Date of last failure:"), this)),
      dateValue_(new QLabel(this)),
      timeCaption_(new QLabel(QStringLiteral("Time of last failure:"), this)),
      timeValue_(new QLabel(this)),
      confirmationCaption_(new QLabel(QStringLiteral("Confirmation number:"), this)),
      confirmationValue_(new QLabel(this)),
      correctiveValue_(new QLabel(this)),
      manualTest_(new QPushButton(QStringLiteral("&Manual Test"), this)) {
  confirmationCaption_->hide();
  confirmationValue_->hide();
  correctiveValue_->hide();
  connect(manualTest_, &QPushButton::clicked, this, [this] { OnManualTest(); });
}

void CPPSStatus::OnInitDialog() {
  // Placed now, in the units of the font the window gave the page.
  auto place = [this](QWidget* control, int x, int y, int width, int height) {
    control->setGeometry(MapDialogRect(*this, x, y, width, height));
  };
  place(informationBox_, 5, 5, 317, 64);
  const std::array<std::pair<QLabel*, QLabel*>, 4> rows = {
      {{statusCaption_, statusValue_},
       {dateCaption_, dateValue_},
       {timeCaption_, timeValue_},
       {confirmationCaption_, confirmationValue_}}};
  for (std::size_t row = 0; row < rows.size(); ++row) {
    // Rows sit 12 units apart from 18: status at 18, date at 30, time at 42 and confirmation at
    // 54, all inside the information box that spans 5 to 69.
    const int y = 18 + 12 * int(row);
    place(rows[row].first, 15, y, 90, 10);
    place(rows[row].second, 110, y, 205, 10);
  }
  place(correctiveBox_, 5, 74, 317, 45);
  place(correctiveValue_, 15, 86, 297, 24);
  place(manualTest_, 262, 126, 60, 14);
  // The group boxes stay under the texts; they draw only their outline and title, so the banner
  // painted on the page shows inside them.
  informationBox_->lower();
  correctiveBox_->lower();

  // The controls are filled only now, because ShowDriveStatus leaves them alone until the window
  // exists.
  ShowDriveStatus(SheetSelectedDrive());
}

void CPPSStatus::ShowDriveStatus(int index) {
  if (index < 0 || index >= DRIVE_COUNT) return;
  // The buffer is one byte longer than a record and starts zeroed, so its text ends in a zero even
  // when the record fills it; strnlen stops at the first zero or at the record size.
  std::array<char, HISTORY_RECORD_SIZE + 1> buffer{};
  std::optional<std::string> record;
  // Only a positive result counts as a record; otherwise ComputeDriveStatus gets an empty
  // optional.
  if (history_.ReadLastFailureRecord(index, HISTORY_RECORD_SIZE, buffer.data()) > 0)
    record = std::string(buffer.data(), strnlen(buffer.data(), HISTORY_RECORD_SIZE));
  const auto i = static_cast<std::size_t>(index);
  const DriveStatusView view =
      ComputeDriveStatus(record, table_.drives[i].smartCapable != 0, table_.driveFailed[i] != 0);
  statusText = view.statusText;
  lastFailureDate = view.lastFailureDate;
  lastFailureTime = view.lastFailureTime;
  confirmationNumber = view.confirmationNumber;
  banner = view.banner;
  // Before the page is shown, only the fields change; OnInitDialog later calls this again and
  // fills the controls.
  if (!WindowExists()) return;
  UpdateData();
  manualTest_->setEnabled(view.manualTestEnabled);
  repaint();
}

void CPPSStatus::UpdateData() {
  // Each value label is paired with its field and a length cap, so the fields reach the labels in
  // one pass.
  dv::UpdateData(false, [this](DataExchange& dx) {
    dx.Text(confirmationValue_, confirmationNumber);
    dx.MaxChars(confirmationNumber, 40);
    dx.Text(dateValue_, lastFailureDate);
    dx.MaxChars(lastFailureDate, 40);
    dx.Text(statusValue_, statusText);
    dx.MaxChars(statusText, 100);
    dx.Text(timeValue_, lastFailureTime);
    dx.MaxChars(lastFailureTime, 20);
    dx.Text(correctiveValue_, correctiveText);
    dx.MaxChars(correctiveText, 200);
  });
}

void CPPSStatus::OnManualTest() {
  const int index = SheetSelectedDrive();
  if (index < 0 || index >= DRIVE_COUNT) return;
  // The callback runs before the redisplay, and only when the check reports a failure and a
  // callback was given.
  if (table_.CheckDriveStatus(index) == STATUS_FAILURE && onFailureFound_) onFailureFound_();
  ShowDriveStatus(index);
}

void CPPSStatus::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // A zero from BannerBitmap means no picture is drawn.
  if (const int bitmap = BannerBitmap(banner)) {
    DrawTransparentBitmap(BANNER_X_DU, BANNER_Y_DU, bitmap, painter, *this);
  }
  RestoreSheetFrames(0);
}

}  // namespace dv

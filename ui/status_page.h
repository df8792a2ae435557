// CPPSStatus: the Status tab. For the drive chosen under the pages it tells whether S.M.A.R.T.
// has reported a failure, when the last recorded one happened, and what to do about it as a
// banner; Manual Test checks the drive at once.
#pragma once

#include <QString>

#include <functional>

#include "engine/drive_table.h"
#include "history/history_store.h"
#include "ui/drive_status.h"
#include "ui/property_page.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace dv {

inline constexpr int STATUS_PAGE_WIDTH_DU = 327;
inline constexpr int STATUS_PAGE_HEIGHT_DU = 146;
// The centre of the banner, in the page's dialog units.
inline constexpr int BANNER_X_DU = 160;
inline constexpr int BANNER_Y_DU = 100;

class CPPSStatus : public CPropertyPage {
 public:
  // `onFailureFound` runs when Manual Test finds a failure (and has recorded it), before the
  // page shows the drive again: it warns the user.
  CPPSStatus(CDriveTable& table, HistoryStore& history, std::function<void()> onFailureFound,
             QWidget* parent = nullptr);

  // Fills the page for drive `index`; the controls follow once the page has been shown.
  void ShowDriveStatus(int index);
  // Checks the drive chosen in the window now.
  void OnManualTest();

  QString confirmationNumber = QStringLiteral(" ");
  QString lastFailureDate = QStringLiteral(" ");
  QString statusText = QStringLiteral(" ");
  QString lastFailureTime = QStringLiteral(" ");
  QString correctiveText = QStringLiteral(" ");
  int banner = -1;  // none drawn until a drive has been shown

  QPushButton* ManualTestButton() const { return manualTest_; }
  QLabel* StatusLabel() const { return statusValue_; }
  QLabel* DateLabel() const { return dateValue_; }
  QLabel* TimeLabel() const { return timeValue_; }

 protected:
  void OnInitDialog() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void UpdateData();

  CDriveTable& table_;
  HistoryStore& history_;
  std::function<void()> onFailureFound_;
  QGroupBox* informationBox_;
  QGroupBox* correctiveBox_;
  QLabel* statusCaption_;
  QLabel* statusValue_;
  QLabel* dateCaption_;
  QLabel* dateValue_;
  QLabel* timeCaption_;
  QLabel* timeValue_;
  QLabel* confirmationCaption_;
  QLabel* confirmationValue_;
  QLabel* correctiveValue_;
  QPushButton* manualTest_;
};

}  // namespace dv

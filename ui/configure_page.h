// The Configure page: which drive positions are polled, whether a poll wakes a disk in standby,
// the polling period, the capacity warnings with their thresholds, and how often failure
// warnings repeat. Every change is in force
// at once: the handler that sees it changes the matching Settings field and stores the value.
// Each handler first reads every control; while any holds what it cannot (hours or minutes that
// are no number in range), the user is told and nothing changes.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/drive_table.h"
#include "settings/settings.h"
#include "settings/settings_store.h"
#include "ui/dialog_template.h"
#include "ui/property_page.h"
#include "ui/spin_button.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace dv {

// What the page shows for a drive position: the check box's caption (none: the template's
// "Drive N:"), the text under it, and whether both are enabled.
struct ConfigDriveRow {
  std::optional<std::string> caption;
  std::string status;
  bool enabled = false;
};
ConfigDriveRow ConfigDriveRowOf(const DriveRecord& record, int index);

class CPPConfig : public CPropertyPage {
 public:
  CPPConfig(const CDriveTable& table, Settings& settings, const SettingsStore& store,
            QWidget* parent = nullptr);

  // The thresholds changed elsewhere (the low disk space warning): shows them as Settings holds
  // them, without running any of the page's handlers.
  void RefreshThresholds();

  // The handlers, as the controls run them.
  void OnDriveClicked(int index);
  void OnHoursChange();
  void OnMinutesChange();
  void OnFrequencyClicked(int notify);
  void OnCapWarnDriveClicked();
  void OnCapWarnPartitionClicked();
  void OnDrivePercentChange();
  void OnPartitionPercentChange();
  void OnWakeSleepingClicked();

  std::vector<UDACCEL> spinAccel{{3, 1}, {3, 5}, {3, 10}};
  QLineEdit* minutesEdit;
  CSpinButtonCtrl* minutesSpin;
  CSpinButtonCtrl* hoursSpin;
  QLineEdit* hoursEdit;
  int32_t hours = 1;
  std::array<int32_t, DRIVE_COUNT> driveChecked{1, 1, 1, 1};
  std::array<QString, DRIVE_COUNT> driveStatusText{QStringLiteral(" "), QStringLiteral(" "),
                                                   QStringLiteral(" "), QStringLiteral(" ")};
  int32_t minutes = 1;
  int32_t capWarnDriveChecked = 0;
  QString drivePercentText;
  QString partitionPercentText;
  int32_t capWarnPartitionChecked = 0;
  int32_t wakeSleepingChecked = 0;

  std::array<QCheckBox*, DRIVE_COUNT> driveBoxes;
  std::array<QLabel*, DRIVE_COUNT> driveStatus;
  QCheckBox* capWarnDriveBox;
  QCheckBox* capWarnPartitionBox;
  QLineEdit* drivePercentEdit;
  QLineEdit* partitionPercentEdit;
  std::array<QRadioButton*, 4> frequencyButtons;
  QCheckBox* wakeSleepingBox;

 protected:
  void OnInitDialog() override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  bool DoDataExchange(bool saveAndValidate);
  // Reads every control into the members; false (the user told) when one is refused. Always false
  // while the page itself is filling its controls: those are not the user's changes.
  bool ReadControls();

  const CDriveTable& table_;
  Settings& settings_;
  const SettingsStore& store_;
  DialogTemplate template_;
  bool filling_ = false;
};

}  // namespace dv

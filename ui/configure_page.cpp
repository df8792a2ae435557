/*
 * Lays out the Configure page from a dialog-unit template, connects each control to a handler, and
 * loads the controls from Settings and the settings store in OnInitDialog. Every handler begins
 * with ReadControls, and only when that read succeeds does it copy the member into Settings and
 * write the store. While the page fills its own controls, filling_ is set, so the textChanged
 * signals raised by setText reach the handlers but change nothing. The frequency radio buttons sit
 * outside the exchange: OnInitDialog checks one directly and OnFrequencyClicked stores its index.
 */
#include "ui/configure_page.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "engine/identify.h"
#include "settings/setting_text.h"
#include "ui/data_exchange.h"
#include "ui/info_sheet_globals.h"

namespace dv {
namespace {

// Longest drive status text a saving exchange accepts; a longer one refuses the whole read.
constexpr int MAX_STATUS_CHARS = 60;

QLineEdit* NumberEdit() {
  return new QLineEdit;
}

std::string ReadConfig(const SettingsStore& store, std::string_view name,
                       std::string_view defaultText) {
  return store.ReadValue(ConfigKey, name, SETTING_CAPACITY, defaultText);
}

}  // namespace

// A present, S.M.A.R.T.-capable ATA drive gets "Drive 2", its model and an enabled row. An absent
// one keeps the template caption, shows "Not installed" and stays disabled. Any other present
// drive, including a S.M.A.R.T.-capable non-ATA one, is disabled with "Drive 2 (non-S.M.A.R.T.
// DRIVE)" and shows its model if ATA, else "ATAPI Device".
ConfigDriveRow ConfigDriveRowOf(const DriveRecord& record, int index) {
  const std::string drive = "Drive " + std::to_string(index);
  ConfigDriveRow row;
  if (record.present && record.smartCapable && record.isAta) {
    row.caption = drive;
    row.status = DriveModel(record);
    row.enabled = true;
  } else if (!record.present) {
    row.status = "Not installed";
  } else {
    row.caption = drive + " (non-S.M.A.R.T. DRIVE)";
    row.status = record.isAta ? DriveModel(record) : "ATAPI Device";
  }
  return row;
}

CPPConfig::CPPConfig(const CDriveTable& table, Settings& settings, const SettingsStore& store,
                     QWidget* parent)
    : CPropertyPage(QStringLiteral("Configure"), 327, 146, parent),
      minutesEdit(NumberEdit()),
      minutesSpin(new CSpinButtonCtrl),
      hoursSpin(new CSpinButtonCtrl),
      hoursEdit(NumberEdit()),
      capWarnDriveBox(new QCheckBox(QStringLiteral("Drive"))),
      capWarnPartitionBox(new QCheckBox(QStringLiteral("Partition"))),
      drivePercentEdit(new QLineEdit),
      partitionPercentEdit(new QLineEdit),
      wakeSleepingBox(new QCheckBox(QStringLiteral("Wake drives in standby for checks"))),
      table_(table),
      settings_(settings),
      store_(store),
      template_(*this, TemplateWidth(), TemplateHeight()) {
  auto label = [](const char* text) { return new QLabel(QString::fromLatin1(text)); };
  DialogTemplate& t = template_;
  t.Add(new QGroupBox(QStringLiteral("Enable/Disable S.M.A.R.T.")), 5, 3, 187, 139);
  // The four drive rows sit a little closer than they need to, so that the box about sleeping
  // disks, which concerns the polls of all of them, fits under them in the same group.
  for (int i = 0; i < DRIVE_COUNT; ++i) {
    // Rows are 28 units apart and each status sits 11 below its box: for i = 3 the box is at 99
    // and the label spans 110 to 118, which leaves 126 for the standby box inside a group ending
    // at 142.
    driveBoxes[i] =
        t.Add(new QCheckBox(QStringLiteral("Drive %1:").arg(i)), 13, 15 + 28 * i, 148, 10);
    driveStatus[i] = t.Add(new QLabel, 27, 26 + 28 * i, 133, 8);
  }
  t.Add(wakeSleepingBox, 13, 126, 170, 10);
  t.Add(new QGroupBox(QStringLiteral("S.M.A.R.T. Polling Period")), 191, 3, 129, 39);
  t.Add(label("Hours:"), 203, 13, 40, 8);
  t.Add(label("Minutes:"), 249, 13, 40, 8);
  t.Add(hoursEdit, 203, 23, 39, 12);
  t.Add(hoursSpin, 232, 11, 11, 11);
  t.Add(minutesEdit, 249, 23, 39, 12);
  t.Add(minutesSpin, 279, 10, 9, 11);
  t.Add(new QGroupBox(QStringLiteral("Capacity Notification by:")), 191, 37, 129, 49);
  t.Add(capWarnDriveBox, 203, 50, 33, 10);
  t.Add(label("Warn at"), 252, 51, 32, 8);
  t.Add(drivePercentEdit, 286, 46, 16, 14);
  t.Add(label("%"), 305, 51, 8, 8);
  t.Add(capWarnPartitionBox, 203, 67, 38, 10);
  t.Add(label("Warn at"), 252, 69, 32, 8);
  t.Add(partitionPercentEdit, 286, 64, 16, 14);
  t.Add(label("%"), 305, 68, 8, 8);
  t.Add(new QGroupBox(QStringLiteral("Warning Message Frequency")), 191, 81, 129, 61);
  const char* frequencies[] = {"Every incident", "Once per day", "Once per device", "At startup"};
  // Button k stands for Settings.Notify value k, because OnFrequencyClicked stores the index
  // unchanged.
  for (int k = 0; k < 4; ++k) {
    frequencyButtons[k] =
        t.Add(new QRadioButton(QString::fromLatin1(frequencies[k])), 203, 92 + 12 * k, 71, 10);
    // The text stands left of the button.
    frequencyButtons[k]->setLayoutDirection(Qt::RightToLeft);
  }
  // Maps every place to pixels, so it must follow the last Add; a control added later would not be
  // placed.
  t.Place();

  for (int i = 0; i < DRIVE_COUNT; ++i)
    connect(driveBoxes[i], &QCheckBox::clicked, this, [this, i] { OnDriveClicked(i); });
  for (int k = 0; k < 4; ++k)
    connect(frequencyButtons[k], &QRadioButton::clicked, this,
            [this, k] { OnFrequencyClicked(k); });
  connect(hoursEdit, &QLineEdit::textChanged, this, [this] { OnHoursChange(); });
  connect(minutesEdit, &QLineEdit::textChanged, this, [this] { OnMinutesChange(); });
  connect(capWarnDriveBox, &QCheckBox::clicked, this, [this] { OnCapWarnDriveClicked(); });
  connect(capWarnPartitionBox, &QCheckBox::clicked, this, [this] { OnCapWarnPartitionClicked(); });
  connect(wakeSleepingBox, &QCheckBox::clicked, this, [this] { OnWakeSleepingClicked(); });
  connect(drivePercentEdit, &QLineEdit::textChanged, this, [this] { OnDrivePercentChange(); });
  connect(partitionPercentEdit, &QLineEdit::textChanged, this,
          [this] { OnPartitionPercentChange(); });
  // Shows the member defaults (1 hour, 1 minute, every drive ticked) until OnInitDialog loads the
  // stored values.
  DoDataExchange(false);
}

// A fill marks the page as filling for its duration, while a save leaves the flag as it was.
// Restoring wasFilling instead of clearing the flag keeps an outer filling period set.
bool CPPConfig::DoDataExchange(bool saveAndValidate) {
  // Filling the controls must not look like the user's changes to the handlers.
  const bool wasFilling = filling_;
  filling_ = filling_ || !saveAndValidate;
  // Order matters: a refused step stops every later one, so hours outside 0 to 23 leave the
  // minutes and every box unread. Each range check follows the Text that set the member it tests.
  const bool taken = UpdateData(saveAndValidate, [this](DataExchange& dx) {
    dx.Text(hoursEdit, hours);
    dx.MinMaxInt(hours, 0, 23);
    for (int i = 0; i < DRIVE_COUNT; ++i) dx.Check(driveBoxes[i], driveChecked[i]);
    for (int i = 0; i < DRIVE_COUNT; ++i) {
      dx.Text(driveStatus[i], driveStatusText[i]);
      dx.MaxChars(driveStatusText[i], MAX_STATUS_CHARS);
    }
    dx.Text(minutesEdit, minutes);
    dx.MinMaxInt(minutes, 0, 59);
    dx.Check(capWarnDriveBox, capWarnDriveChecked);
    dx.Text(drivePercentEdit, drivePercentText);
    dx.Text(partitionPercentEdit, partitionPercentText);
    dx.Check(capWarnPartitionBox, capWarnPartitionChecked);
    dx.Check(wakeSleepingBox, wakeSleepingChecked);
  });
  filling_ = wasFilling;
  return taken;
}

bool CPPConfig::ReadControls() {
  return !filling_ && DoDataExchange(true);
}

void CPPConfig::OnInitDialog() {
  // Set before the spin buttons are configured, so if their setup changes an edit's text, the
  // handler this triggers finds filling_ set and stores nothing.
  filling_ = true;
  hours = settings_.Hours;
  minutes = settings_.Minutes;
  const int notify = settings_.Notify;
  // A Notify outside 1 to 3, such as 0 or 7, checks the first button; Notify 2 checks "Once per
  // device".
  for (int k = 0; k < 4; ++k)
    frequencyButtons[k]->setChecked(k == (notify >= 1 && notify <= 3 ? notify : 0));
  hoursSpin->SetRange(0, 23);
  minutesSpin->SetRange(0, 59);
  hoursSpin->SetAccel(spinAccel);
  minutesSpin->SetAccel(spinAccel);
  hoursSpin->SetBuddy(hoursEdit);
  minutesSpin->SetBuddy(minutesEdit);
  hoursSpin->SetPos(settings_.Hours);
  minutesSpin->SetPos(settings_.Minutes);

  for (int i = 0; i < DRIVE_COUNT; ++i) {
    settings_.TestDrive[i] = ReadSettingNumber(store_, setting::TEST_DRIVE[i]);
    driveChecked[i] = settings_.TestDrive[i];
  }
  capWarnDriveChecked = ReadSettingNumber(store_, setting::CAP_WARN_DRIVE);
  capWarnPartitionChecked = ReadSettingNumber(store_, setting::CAP_WARN_PARTITION);
  wakeSleepingChecked = ReadSettingNumber(store_, setting::WAKE_SLEEPING_DRIVES) != 0;
  // The thresholds stay text so the edits show what was stored; the current Settings percentages
  // in decimal serve as the default.
  drivePercentText = QString::fromStdString(ReadConfig(store_, setting::CAP_WARN_DRIVE_PERCENT,
                                                       DecimalText(settings_.CapWarnDrivePercent)));
  partitionPercentText = QString::fromStdString(ReadConfig(
      store_, setting::CAP_WARN_PARTITION_PERCENT, DecimalText(settings_.CapWarnPartitionPercent)));

  for (int i = 0; i < DRIVE_COUNT; ++i) {
    const ConfigDriveRow row = ConfigDriveRowOf(table_.drives[i], i);
    if (row.caption) driveBoxes[i]->setText(QString::fromStdString(*row.caption));
    driveStatusText[i] =
        QString::fromLatin1(row.status.data(), static_cast<qsizetype>(row.status.size()));
    driveBoxes[i]->setEnabled(row.enabled);
    driveStatus[i]->setEnabled(row.enabled);
  }
  filling_ = false;
  DoDataExchange(false);
}

void CPPConfig::RefreshThresholds() {
  drivePercentText = QString::number(settings_.CapWarnDrivePercent);
  partitionPercentText = QString::number(settings_.CapWarnPartitionPercent);
  // Fills only controls that exist. The fill runs with filling_ set, so the textChanged it raises
  // does not write the thresholds back to the store.
  if (WindowExists()) DoDataExchange(false);
}

void CPPConfig::OnDriveClicked(int index) {
  // The bounds check guards both arrays, and the box's new state is used only after a good read.
  if (index < 0 || index >= DRIVE_COUNT || !ReadControls()) return;
  settings_.TestDrive[index] = driveChecked[index];
  WriteSettingNumber(store_, setting::TEST_DRIVE[index].name, driveChecked[index]);
}

// The final fill shows any adjusted minutes. It runs with filling_ set, so the change to the
// minutes edit does not run OnMinutesChange.
void CPPConfig::OnHoursChange() {
  if (!ReadControls()) return;
  // The polling period never reaches 0: the minutes take 1 instead.
  if (minutes == 0 && hours == 0) {
    // Example: with minutes at 0, setting hours to 0 makes minutes 1 and stores that, then stores
    // hours 0, for a period of 0 h 1 min.
    minutes = 1;
    settings_.Minutes = 1;
    WriteSettingNumber(store_, setting::MINUTES.name, 1);
  }
  settings_.Hours = hours;
  WriteSettingNumber(store_, setting::HOURS.name, hours);
  DoDataExchange(false);
}

void CPPConfig::OnMinutesChange() {
  if (!ReadControls()) return;
  // The mirror case: setting minutes to 0 while hours are 0 raises hours to 1, so the field not
  // being edited is the one that moves.
  if (minutes == 0 && hours == 0) {
    hours = 1;
    settings_.Hours = 1;
    WriteSettingNumber(store_, setting::HOURS.name, 1);
  }
  settings_.Minutes = minutes;
  WriteSettingNumber(store_, setting::MINUTES.name, minutes);
  DoDataExchange(false);
}

void CPPConfig::OnFrequencyClicked(int notify) {
  if (!ReadControls()) return;
  settings_.Notify = notify;
  WriteSettingNumber(store_, setting::NOTIFY.name, notify);
}

void CPPConfig::OnCapWarnDriveClicked() {
  if (!ReadControls()) return;
  settings_.CapWarnDrive = capWarnDriveChecked;
  store_.WriteValue(ConfigKey, setting::CAP_WARN_DRIVE.name, capWarnDriveChecked ? "1" : "0");
}

void CPPConfig::OnCapWarnPartitionClicked() {
  if (!ReadControls()) return;
  settings_.CapWarnPartition = capWarnPartitionChecked;
  store_.WriteValue(ConfigKey, setting::CAP_WARN_PARTITION.name,
                    capWarnPartitionChecked ? "1" : "0");
}

void CPPConfig::OnDrivePercentChange() {
  if (!ReadControls()) return;
  // The text is stored as typed, while Settings gets the number AtoiReading makes of it.
  const std::string text = drivePercentText.toStdString();
  settings_.CapWarnDrivePercent = AtoiReading(text);
  store_.WriteValue(ConfigKey, setting::CAP_WARN_DRIVE_PERCENT, text);
}

void CPPConfig::OnPartitionPercentChange() {
  if (!ReadControls()) return;
  const std::string text = partitionPercentText.toStdString();
  settings_.CapWarnPartitionPercent = AtoiReading(text);
  store_.WriteValue(ConfigKey, setting::CAP_WARN_PARTITION_PERCENT, text);
}

void CPPConfig::OnWakeSleepingClicked() {
  if (!ReadControls()) return;
  settings_.WakeSleepingDrives = wakeSleepingChecked;
  store_.WriteValue(ConfigKey, setting::WAKE_SLEEPING_DRIVES.name, wakeSleepingChecked ? "1" : "0");
}

void CPPConfig::paintEvent(QPaintEvent*) {
  // Every drive button is framed while this page shows.
  RestoreSheetFrames(1);
}

void CPPConfig::changeEvent(QEvent* event) {
  // A new font changes how many pixels a dialog unit is, so every place is mapped again. Each spin
  // button is then given its edit again, after the edits have moved.
  if (event->type() == QEvent::FontChange) {
    template_.Place();
    hoursSpin->SetBuddy(hoursEdit);
    minutesSpin->SetBuddy(minutesEdit);
  }
  CPropertyPage::changeEvent(event);
}

}  // namespace dv

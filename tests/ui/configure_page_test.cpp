// The Configure page on a simulated bay and its own registry store: what each change stores and
// what it refuses, the texts per kind of drive, and the up-down controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

#include <map>

#include "support/modal_answerer.h"
#include "support/page_rig.h"
#include "ui/configure_page.h"

namespace dv {
namespace {

// Drive 0 monitored, 2 empty, 3 an ATA drive without S.M.A.R.T.; 1 an ATAPI device.
const char* kBay = R"({"drives": [
  {"index": 0, "smart": {}, "identify": {"model": "STELWICK ST31277A", "serial": "A",
   "cylinders": 1024, "heads": 16, "sectorsPerTrack": 63}},
  {"index": 3, "identify": {"model": "OLD DISK", "serial": "C",
   "cylinders": 1024, "heads": 16, "sectorsPerTrack": 63}}]})";

// A page on a store whose configuration a test sets up first, and a look at what it stores.
struct ConfigRig {
  // Loads the settings only after the stored pairs are written, so the Settings the page gets
  // already reflect what the test put in the store; loading first would leave them at their
  // unstored values.
  explicit ConfigRig(std::map<std::string, std::string> stored = {}) : rig(kBay) {
    // The simulated bay's probe does not mark ATAPI devices as such; the record is set as the
    // older platform's drive map leaves one.
    DriveRecord& atapi = rig.table().drives[1];
    // Present but neither ATA nor S.M.A.R.T.-capable: the combination that ConfigDriveRowOf names
    // "ATAPI Device" and disables, as NamesEachKindOfPosition checks.
    atapi.present = 1;
    atapi.isAta = 0;
    atapi.smartCapable = 0;
    // Each pair goes under ConfigKey in the same store the page later reads and writes, so the
    // page starts from these values.
    for (const auto& [name, text] : stored) store().WriteValue(ConfigKey, name, text);
    settings = LoadSettings(store(), 80);
  }
  // The one store shared by the page, Stored and Value, so what a test reads back is what the page
  // wrote.
  const SettingsStore& store() { return rig.stores.settings; }
  // The configuration values as stored, by name.
  std::map<std::string, std::string> Stored() {
    // Reads the rows straight from the registry database rather than through the store, so a test
    // can compare every stored value before and after a step.
    std::map<std::string, std::string> values;
    for (const std::string& row : test::QueryRegistry(
             rig.dir.path(), "SELECT name, CAST(data AS TEXT) FROM reg_value WHERE key = '" +
                                 std::string(ConfigKey) + "'")) {
      // A row "Hours|5" splits at index 5 into values["Hours"] = "5"; only the first bar splits,
      // so a value containing a bar stays whole.
      const std::size_t bar = row.find('|');
      values[row.substr(0, bar)] = row.substr(bar + 1);
    }
    return values;
  }
  // "(none)" comes back when the name was never stored, which keeps a cleared value ("") apart
  // from a missing one.
  std::string Value(const std::string& name) {
    return store().ReadValue(ConfigKey, name, SETTING_CAPACITY, "(none)");
  }
  // The page is built only here, after the constructor has filled the store; it is handed
  // `settings`, and the tests read c.settings after each change to see that the page updated it.
  CPPConfig& Show() {
    page = std::make_unique<CPPConfig>(rig.table(), settings, store());
    test::ShowPage(*page);
    return *page;
  }

  // Declared in this order so that `page`, destroyed first, never outlives the table, settings and
  // store it was given.
  test::PageRig rig;
  Settings settings;
  std::unique_ptr<CPPConfig> page;
};

// sendEvent delivers the press synchronously, so the handler's store has already happened when the
// call returns; no release follows.
void PressKey(QWidget* target, Qt::Key key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
}

// The status pads a model name to 40 characters: "STELWICK ST31277A" is 17 plus 23 spaces and "OLD
// DISK" is 8 plus 32.
TEST(ConfigDriveRowOf, NamesEachKindOfPosition) {
  ConfigRig c;
  const struct {
    int drive;
    std::optional<std::string> caption;
    std::string status;
    bool enabled;
  } cases[] = {
      {0, "Drive 0", "STELWICK ST31277A" + std::string(23, ' '), true},
      {1, "Drive 1 (non-S.M.A.R.T. DRIVE)", "ATAPI Device", false},
      {2, std::nullopt, "Not installed", false},
      {3, "Drive 3 (non-S.M.A.R.T. DRIVE)", "OLD DISK" + std::string(32, ' '), false},
  };
  // Shown before the loop, so each row's check box and status label exist to compare with
  // ConfigDriveRowOf.
  CPPConfig& page = c.Show();
  for (const auto& r : cases) {
    const ConfigDriveRow row = ConfigDriveRowOf(c.rig.table().drives[r.drive], r.drive);
    EXPECT_EQ(row.caption, r.caption) << r.drive;
    EXPECT_EQ(row.status, r.status) << r.drive;
    EXPECT_EQ(row.enabled, r.enabled) << r.drive;
    // A position with no caption, here the empty drive 2, shows "Drive 2:" in its box.
    EXPECT_EQ(page.driveBoxes[r.drive]->text().toStdString(),
              r.caption.value_or("Drive " + std::to_string(r.drive) + ":"));
    EXPECT_EQ(page.driveStatus[r.drive]->text().toStdString(), r.status);
    EXPECT_EQ(page.driveBoxes[r.drive]->isEnabled(), r.enabled);
    EXPECT_EQ(page.driveStatus[r.drive]->isEnabled(), r.enabled);
  }
}

TEST(ConfigDriveRowOf, AnNvmeDriveIsMonitoredAndNamedByItsControllersModel) {
  test::PageRig rig(R"({"drives": [{"index": 0, "type": "nvme", "nvme": {"model": "NV 512",
                      "serial": "S1", "firmware": "1.0"}}]})");
  const ConfigDriveRow row = ConfigDriveRowOf(rig.table().drives[0], 0);
  EXPECT_EQ(row.caption, "Drive 0");
  // "NV 512" is 6 characters plus 34 spaces: the same 40-character status as an ATA model.
  EXPECT_EQ(row.status, "NV 512" + std::string(34, ' '));
  EXPECT_TRUE(row.enabled);
}

TEST(CPPConfig, TheBoxForSleepingDisksStoresItsSettingAndFitsUnderTheDriveRows) {
  ConfigRig c(std::map<std::string, std::string>{{"WakeSleepingDrives", "1"}});
  CPPConfig& page = c.Show();
  EXPECT_TRUE(page.wakeSleepingBox->isChecked()) << "as stored";
  // Records every message box the page opens; an empty `seen` proves that no change was refused.
  test::ModalAnswerer answerer;
  page.wakeSleepingBox->click();
  EXPECT_EQ(c.Value("WakeSleepingDrives"), "0");
  EXPECT_EQ(c.settings.WakeSleepingDrives, 0) << "in force for the next poll";
  page.wakeSleepingBox->click();
  EXPECT_EQ(c.Value("WakeSleepingDrives"), "1");
  EXPECT_EQ(c.settings.WakeSleepingDrives, 1);
  EXPECT_TRUE(answerer.seen.empty());

  // Inside the group of the drive rows, below the last of them, its caption whole.
  QGroupBox* group = nullptr;
  for (QGroupBox* box : page.findChildren<QGroupBox*>())
    if (box->title() == "Enable/Disable S.M.A.R.T.") group = box;
  ASSERT_NE(group, nullptr);
  const QRect box = page.wakeSleepingBox->geometry();
  EXPECT_TRUE(group->geometry().contains(box)) << "within its group";
  EXPECT_GT(box.top(), page.driveStatus[3]->geometry().bottom()) << "below the last drive row";
  EXPECT_GE(box.width(), page.wakeSleepingBox->sizeHint().width()) << "its caption is not cut";
  // Checks only visible direct children of the page other than group boxes, since the box lies
  // inside its own group by design.
  for (QWidget* other : page.findChildren<QWidget*>()) {
    if (other == page.wakeSleepingBox || other == group || other->parent() != &page ||
        qobject_cast<QGroupBox*>(other) || !other->isVisibleTo(&page))
      continue;
    EXPECT_FALSE(box.intersects(other->geometry()))
        << "overlaps " << other->metaObject()->className();
  }
  // Not stored: the monitor leaves sleeping disks asleep.
  ConfigRig fresh;
  EXPECT_FALSE(fresh.Show().wakeSleepingBox->isChecked());
}

TEST(CPPConfig, ShowsTheStoredChoicesAndStoresNothingWhileFillingItself) {
  ConfigRig c({{"TestDrive2", "0"},
               {"Hours", "5"},
               {"Minutes", "30"},
               {"Notify", "2"},
               {"CapWarnDrive", "0"},
               {"CapWarnPartitionPercent", "7x"}});
  // A snapshot taken before the page fills its controls; comparing it afterwards proves that
  // filling triggered no store.
  const auto before = c.Stored();
  CPPConfig& page = c.Show();
  EXPECT_EQ(page.hoursEdit->text(), "5");
  EXPECT_EQ(page.minutesEdit->text(), "30");
  EXPECT_TRUE(page.frequencyButtons[2]->isChecked());
  EXPECT_TRUE(page.driveBoxes[0]->isChecked());
  EXPECT_FALSE(page.driveBoxes[2]->isChecked()) << "an empty position keeps its stored tick";
  EXPECT_FALSE(page.capWarnDriveBox->isChecked());
  EXPECT_TRUE(page.capWarnPartitionBox->isChecked());
  EXPECT_EQ(page.drivePercentEdit->text(), "80") << "nothing stored: the current threshold";
  // The text is shown exactly as stored, "7x", not as its parsed number.
  EXPECT_EQ(page.partitionPercentEdit->text(), "7x") << "the stored text itself";
  EXPECT_EQ(c.Stored(), before);

  // The low disk space warning changed a threshold: the page shows it and stores nothing.
  c.settings.CapWarnDrivePercent = 91;
  page.RefreshThresholds();
  EXPECT_EQ(page.drivePercentEdit->text(), "91");
  EXPECT_EQ(c.Stored(), before);
}

// Hours and minutes together must give a period above zero. "minutes 0 while hours is 0" stores
// and shows Hours 1 with no message; a cleared minutes box or hours of 24 is refused with one box
// and leaves the stored values as they were, while the box keeps what was typed.
TEST(CPPConfig, KeepsThePollingPeriodAboveZero) {
  const struct {
    const char* what;
    int hours, minutes;  // stored before
    bool editHours;      // else the minutes box
    const char* typed;
    std::map<std::string, std::string> stored;  // after, for Hours and Minutes
    const char* hoursShown;
    const char* minutesShown;
    bool refused;
  } cases[] = {
      {"minutes cleared while hours is 0",
       0,
       5,
       false,
       "",
       {{"Hours", "0"}, {"Minutes", "5"}},
       "0",
       "",
       true},
      {"minutes 0 while hours is 0",
       0,
       5,
       false,
       "0",
       {{"Hours", "1"}, {"Minutes", "0"}},
       "1",
       "0",
       false},
      {"hours 0 while minutes is 0",
       3,
       0,
       true,
       "0",
       {{"Hours", "0"}, {"Minutes", "1"}},
       "0",
       "1",
       false},
      {"hours 24", 3, 0, true, "24", {{"Hours", "3"}, {"Minutes", "0"}}, "24", "0", true},
      {"minutes 45", 3, 0, false, "45", {{"Hours", "3"}, {"Minutes", "45"}}, "3", "45", false},
  };
  // A fresh rig for each case, so one case's stores cannot leak into the next.
  for (const auto& k : cases) {
    ConfigRig c({{"Hours", std::to_string(k.hours)}, {"Minutes", std::to_string(k.minutes)}});
    CPPConfig& page = c.Show();
    test::ModalAnswerer answerer;
    (k.editHours ? page.hoursEdit : page.minutesEdit)->setText(k.typed);
    EXPECT_EQ(c.Value("Hours"), k.stored.at("Hours")) << k.what;
    EXPECT_EQ(c.Value("Minutes"), k.stored.at("Minutes")) << k.what;
    EXPECT_EQ(c.settings.Hours, std::stoi(k.stored.at("Hours"))) << k.what;
    EXPECT_EQ(c.settings.Minutes, std::stoi(k.stored.at("Minutes"))) << k.what;
    EXPECT_EQ(page.hoursEdit->text(), k.hoursShown) << k.what;
    EXPECT_EQ(page.minutesEdit->text(), k.minutesShown) << k.what;
    EXPECT_EQ(answerer.seen.size(), k.refused ? 1u : 0u) << k.what;
  }
}

TEST(CPPConfig, EveryOtherChangeStoresAtOnce) {
  ConfigRig c({{"Notify", "0"}, {"CapWarnDrive", "1"}});
  CPPConfig& page = c.Show();
  test::ModalAnswerer answerer;

  page.driveBoxes[0]->click();
  EXPECT_EQ(c.Value("TestDrive0"), "0");
  EXPECT_EQ(c.settings.TestDrive[0], 0);
  page.frequencyButtons[3]->click();
  EXPECT_EQ(c.Value("Notify"), "3");
  EXPECT_EQ(c.settings.Notify, 3);
  page.capWarnDriveBox->click();
  EXPECT_EQ(c.Value("CapWarnDrive"), "0");
  EXPECT_EQ(c.settings.CapWarnDrive, 0);
  page.capWarnPartitionBox->click();
  EXPECT_EQ(c.Value("CapWarnPartition"), "0");

  // One store per change of the text, exactly as typed.
  page.drivePercentEdit->clear();
  EXPECT_EQ(c.Value("CapWarnDrivePercent"), "");
  page.drivePercentEdit->insert("8");
  EXPECT_EQ(c.Value("CapWarnDrivePercent"), "8");
  page.drivePercentEdit->insert("5");
  EXPECT_EQ(c.Value("CapWarnDrivePercent"), "85");
  EXPECT_EQ(c.settings.CapWarnDrivePercent, 85);
  page.partitionPercentEdit->setText("ab");
  EXPECT_EQ(c.Value("CapWarnPartitionPercent"), "ab");
  // The stored text stays "ab" while the setting parses it as 0.
  EXPECT_EQ(c.settings.CapWarnPartitionPercent, 0) << "letters read as 0";
  EXPECT_TRUE(answerer.seen.empty());
}

// After "two" is refused, each of the seven later changes gets the same message, 1 + 7 = 8 boxes,
// and neither the store nor the settings move.
TEST(CPPConfig, AnInvalidHoursTextBlocksEveryOtherChange) {
  ConfigRig c({{"Hours", "2"}, {"Minutes", "0"}});
  CPPConfig& page = c.Show();
  test::ModalAnswerer answerer;
  page.hoursEdit->setText("two");
  ASSERT_EQ(answerer.seen.size(), 1u);
  EXPECT_EQ(answerer.seen[0].text, "Please enter an integer.");
  const auto before = c.Stored();
  const Settings settingsBefore = c.settings;

  page.driveBoxes[0]->click();
  page.minutesEdit->setText("10");
  page.frequencyButtons[1]->click();
  page.capWarnDriveBox->click();
  page.capWarnPartitionBox->click();
  page.drivePercentEdit->setText("50");
  page.partitionPercentEdit->setText("60");
  EXPECT_EQ(answerer.seen.size(), 8u) << "each change is refused with the same message";
  for (const test::SeenBox& box : answerer.seen) EXPECT_EQ(box.text, "Please enter an integer.");
  EXPECT_EQ(c.Stored(), before);
  EXPECT_EQ(c.settings.TestDrive, settingsBefore.TestDrive);
  // The minutes typed as "10" did not reach the settings; they stay at the stored 0.
  EXPECT_EQ(c.settings.Minutes, 0);
  EXPECT_EQ(c.settings.Notify, settingsBefore.Notify);
  EXPECT_EQ(c.settings.CapWarnDrivePercent, settingsBefore.CapWarnDrivePercent);
}

TEST(CPPConfig, TheArrowsStepWrapAndStore) {
  ConfigRig c({{"Hours", "23"}, {"Minutes", "10"}});
  CPPConfig& page = c.Show();
  // An up arrow at 23 wraps to 0, a down click at 0 wraps back to 23, and every step is stored at
  // once.
  PressKey(page.hoursEdit, Qt::Key_Up);
  EXPECT_EQ(page.hoursEdit->text(), "0") << "23 wraps to 0";
  EXPECT_EQ(c.Value("Hours"), "0");
  page.hoursSpin->downButton->click();
  EXPECT_EQ(page.hoursEdit->text(), "23");
  EXPECT_EQ(c.Value("Hours"), "23");
  page.minutesSpin->upButton->click();
  EXPECT_EQ(page.minutesEdit->text(), "11");
  EXPECT_EQ(c.Value("Minutes"), "11");
}

// The entries follow the Win32 UDACCEL layout of seconds and increment, with cumulative
// thresholds: step 1 until 2999 ms, step 5 from 3000 ms, step 10 from 6000 ms, and the last step
// holds after that.
TEST(AcceleratedStep, StepsFasterTheLongerAnArrowIsHeld) {
  const std::vector<UDACCEL> accel{{3, 1}, {3, 5}, {3, 10}};
  EXPECT_EQ(AcceleratedStep(accel, 0), 1);
  EXPECT_EQ(AcceleratedStep(accel, 2999), 1);
  EXPECT_EQ(AcceleratedStep(accel, 3000), 5);
  EXPECT_EQ(AcceleratedStep(accel, 5999), 5);
  EXPECT_EQ(AcceleratedStep(accel, 6000), 10);
  EXPECT_EQ(AcceleratedStep(accel, 60000), 10);
}

// Wrapping happens only from an end: 20 + 5 stops at 23 and 2 - 5 stops at 0, while 23 + 5 jumps
// to 0 and 0 - 10 jumps to 23.
TEST(SpinPosition, WrapsPastEitherEnd) {
  const struct {
    int position, delta, expected;
  } cases[] = {{22, 1, 23}, {23, 1, 0}, {0, -1, 23}, {20, 5, 23},
               {23, 5, 0},  {2, -5, 0}, {0, -10, 23}};
  for (const auto& c : cases)
    EXPECT_EQ(SpinPosition(c.position, c.delta, 0, 23, true), c.expected)
        << c.position << " + " << c.delta;
  // With wrapping off, a step past the top stays at 23.
  EXPECT_EQ(SpinPosition(23, 1, 0, 23, false), 23);
}

}  // namespace
}  // namespace dv

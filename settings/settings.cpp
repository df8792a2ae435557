/*
 * Reads and writes numeric settings under ConfigKey as decimal texts, and builds the start-up
 * Settings record from them, with each read falling back to a default text.
 */
#include "settings/settings.h"

#include "settings/setting_text.h"

namespace dv {

int32_t ReadSettingNumber(const SettingsStore& store, const SettingValue& value) {
  return ReadSettingNumber(store, value.name, value.defaultText);
}

int32_t ReadSettingNumber(const SettingsStore& store, std::string_view name,
                          std::string_view defaultText) {
  // A stored text too long for SETTING_CAPACITY reads as defaultText, which then goes through the
  // same atoi reading, so a default of "1" gives 1.
  return AtoiReading(store.ReadValue(ConfigKey, name, SETTING_CAPACITY, defaultText));
}

void WriteSettingNumber(const SettingsStore& store, std::string_view name, int32_t number) {
  store.WriteValue(ConfigKey, name, DecimalText(number));
}

Settings LoadSettings(const SettingsStore& store, int32_t warnPercent) {
  Settings settings;
  for (int i = 0; i < DRIVE_COUNT; ++i)
    settings.TestDrive[i] = ReadSettingNumber(store, setting::TEST_DRIVE[i]);
  settings.Hours = ReadSettingNumber(store, setting::HOURS);
  settings.Minutes = ReadSettingNumber(store, setting::MINUTES);
  settings.Notify = ReadSettingNumber(store, setting::NOTIFY);
  settings.CapWarnDrive = ReadSettingNumber(store, setting::CAP_WARN_DRIVE);
  settings.CapWarnPartition = ReadSettingNumber(store, setting::CAP_WARN_PARTITION);
  // Both thresholds share one default text built from warnPercent: with warnPercent 80, an unset
  // CapWarnDrivePercent reads as "80" and so as 80.
  std::string percentDefault = DecimalText(warnPercent);
  settings.CapWarnDrivePercent =
      ReadSettingNumber(store, setting::CAP_WARN_DRIVE_PERCENT, percentDefault);
  settings.CapWarnPartitionPercent =
      ReadSettingNumber(store, setting::CAP_WARN_PARTITION_PERCENT, percentDefault);
  settings.WakeSleepingDrives = ReadSettingNumber(store, setting::WAKE_SLEEPING_DRIVES);
  return settings;
}

}  // namespace dv

// The monitor's configuration: the values stored under ConfigKey with their fixed default texts,
// and the in-memory record of those consulted while the monitor runs.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/drive_table.h"
#include "settings/settings_store.h"

namespace dv {

// Readers of the configuration give at most this many bytes for a text and its NUL.
inline constexpr std::size_t SETTING_CAPACITY = 255;

// One value under ConfigKey and the text it reads as when nothing is stored.
struct SettingValue {
  std::string_view name;
  std::string_view defaultText;
};

namespace setting {
inline constexpr SettingValue SHOW_DISCLAIMER{"ShowDisclaimer", "1"};
inline constexpr std::array<SettingValue, DRIVE_COUNT> TEST_DRIVE{
    {{"TestDrive0", "1"}, {"TestDrive1", "1"}, {"TestDrive2", "1"}, {"TestDrive3", "1"}}};
inline constexpr SettingValue HOURS{"Hours", "1"};
inline constexpr SettingValue MINUTES{"Minutes", "0"};
inline constexpr SettingValue NOTIFY{"Notify", "0"};
inline constexpr SettingValue NOTIFY_TIME{"NotifyTime", "0"};
inline constexpr std::array<SettingValue, DRIVE_COUNT> NOTIFY_DEVICE{{{"NotifyDevice0", "1"},
                                                                      {"NotifyDevice1", "1"},
                                                                      {"NotifyDevice2", "1"},
                                                                      {"NotifyDevice3", "1"}}};
inline constexpr SettingValue CAP_WARN_DRIVE{"CapWarnDrive", "1"};
inline constexpr SettingValue CAP_WARN_PARTITION{"CapWarnPartition", "1"};
// The two thresholds have no fixed default: their readers supply one (the distributor's
// threshold at start-up, the current fields on the Configure page).
inline constexpr std::string_view CAP_WARN_DRIVE_PERCENT = "CapWarnDrivePercent";
inline constexpr std::string_view CAP_WARN_PARTITION_PERCENT = "CapWarnPartitionPercent";
// "1": a periodic check wakes a disk in standby or sleep; "0": it leaves it asleep, for at most a
// day of checks in a row.
inline constexpr SettingValue WAKE_SLEEPING_DRIVES{"WakeSleepingDrives", "0"};
}  // namespace setting

// The settings consulted while the monitor runs; zero until loaded. Whoever changes a field
// also stores the matching value at once.
struct Settings {
  std::array<int32_t, DRIVE_COUNT> TestDrive{};  // nonzero: the position is polled
  int32_t Hours = 0;                             // the polling period is Hours:Minutes
  int32_t Minutes = 0;
  int32_t Notify = 0;  // 0 every incident, 1 once per day, 2 once per device, 3 at start-up
  int32_t CapWarnDrive = 0;
  int32_t CapWarnPartition = 0;
  int32_t CapWarnDrivePercent = 0;
  int32_t CapWarnPartitionPercent = 0;
  int32_t WakeSleepingDrives = 0;  // nonzero: periodic checks wake sleeping disks
};

// The atoi reading of a value under ConfigKey, with the value's own default text or the one
// given.
int32_t ReadSettingNumber(const SettingsStore& store, const SettingValue& value);
int32_t ReadSettingNumber(const SettingsStore& store, std::string_view name,
                          std::string_view defaultText);

// Stores a number under ConfigKey as decimal text.
void WriteSettingNumber(const SettingsStore& store, std::string_view name, int32_t number);

// The start-up load of every field, in the order that decides the defaults. Both thresholds
// default to `warnPercent`, the distributor's drive threshold (80 when it gives none).
Settings LoadSettings(const SettingsStore& store, int32_t warnPercent);

}  // namespace dv

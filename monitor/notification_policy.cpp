#include "monitor/notification_policy.h"

#include "settings/setting_text.h"

namespace dv {

int32_t NotifyDate(const platform::LocalTime& time) {
  return time.year * 10000 + time.month * 100 + time.day;
}

NotificationPolicy::NotificationPolicy(const SettingsStore& store, const Settings& settings,
                                       const platform::Clock& clock)
    : store_(store), settings_(settings), clock_(clock) {}

bool NotificationPolicy::DecideToWarn(const std::array<int32_t, DRIVE_COUNT>& driveFailed) {
  switch (settings_.Notify) {
    case NotifyOncePerDay:
      return OncePerDay();
    case NotifyOncePerDevice:
      return OncePerDevice(driveFailed);
    case NotifyAtStartup:
      if (startupNotifyPending_ != 1) return false;
      startupNotifyPending_ = 0;
      return true;
    default:
      return true;
  }
}

// The whole date is kept, not the day of the month: a failure on the 5th of one month and the
// next reason to warn on the 5th of a later month are different days. A day number stored by an
// earlier version (1 to 31) never equals a date, so its first decision warns.
bool NotificationPolicy::OncePerDay() {
  const int32_t today = NotifyDate(clock_.Now());
  const int32_t last = ReadSettingNumber(store_, setting::NOTIFY_TIME);
  WriteSettingNumber(store_, setting::NOTIFY_TIME.name, today);
  return today != last;
}

// Every newly failed drive is marked, though one warning covers them all.
bool NotificationPolicy::OncePerDevice(const std::array<int32_t, DRIVE_COUNT>& driveFailed) {
  bool warn = false;
  for (int i = 0; i < DRIVE_COUNT; ++i) {
    if (!driveFailed[i]) continue;
    if (ReadSettingNumber(store_, setting::NOTIFY_DEVICE[i]) == 0) continue;
    WriteSettingNumber(store_, setting::NOTIFY_DEVICE[i].name, 0);
    warn = true;
  }
  return warn;
}

}  // namespace dv

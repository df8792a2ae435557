// How often a failed drive is brought to the user's attention: the rule chosen on the Configure
// page ("Notify") decides, each time the monitor has a reason to warn, whether the user is told
// now, and keeps what the rule must remember in the settings store. It only decides: the
// monitor hands a yes to its failure sinks (the warning dialog, a desktop notification).
#pragma once

#include <array>
#include <cstdint>

#include "engine/drive_table.h"
#include "platform/clock.h"
#include "settings/settings.h"
#include "settings/settings_store.h"

namespace dv {

// The values of "Notify"; any other number counts as NotifyEveryIncident.
enum NotifyPolicy : int32_t {
  NotifyEveryIncident = 0,
  NotifyOncePerDay = 1,     // the first reason to warn on each local date
  NotifyOncePerDevice = 2,  // each drive position once, ever (remembered across restarts)
  NotifyAtStartup = 3,      // the first reason to warn after the program started
};

// The local date as the number "NotifyTime" holds: 12 December 2026 is 20261212.
int32_t NotifyDate(const platform::LocalTime& time);

class NotificationPolicy {
 public:
  // `settings` is the monitor's live record: its Notify field is consulted at every decision,
  // so a change on the Configure page governs the next one.
  NotificationPolicy(const SettingsStore& store, const Settings& settings,
                     const platform::Clock& clock = platform::DefaultClock());

  // Whether to tell the user now, by the current rule, with the stored values it writes:
  // "NotifyTime" (the date of every decision under the once-per-day rule) and "NotifyDevice0" to
  // "NotifyDevice3" ("0" once the drive has been warned about under the once-per-device rule).
  // Called whenever a failure is known and a check gave reason to warn, also while a warning is
  // showing (from its event loop): the rule runs and stores what it stores even when the sink
  // then shows nothing.
  bool DecideToWarn(const std::array<int32_t, DRIVE_COUNT>& driveFailed);

  // 1 until the at-start-up rule has decided to warn once in this run.
  int32_t startupNotifyPending() const { return startupNotifyPending_; }

 private:
  bool OncePerDay();
  bool OncePerDevice(const std::array<int32_t, DRIVE_COUNT>& driveFailed);

  const SettingsStore& store_;
  const Settings& settings_;
  const platform::Clock& clock_;
  int32_t startupNotifyPending_ = 1;
};

}  // namespace dv

// Which periodic checks leave a sleeping disk asleep. Every S.M.A.R.T. command spins a disk in
// standby up again, so a periodic check first asks the disk's power mode and skips a disk that
// sleeps; but never for more than a day in a row, so that a disk that is never woken is still
// checked once a day. The user may ask for every check to be made (WakeSleepingDrives). The
// start-up check and the manual test always check.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "engine/drive_table.h"
#include "platform/clock.h"
#include "settings/settings.h"

namespace dv {

// The longest run of skipped checks of one disk, in minutes from the first skipped check.
inline constexpr int64_t LONGEST_SLEEP_MINUTES = 24 * 60;

class SleepingDrives {
 public:
  explicit SleepingDrives(const platform::Clock& clock = platform::DefaultClock())
      : clock_(clock) {}

  // The periodic status check of drive `index`: one that spares the disk while it sleeps, as
  // long as that may be, else the full check. The STATUS_ code, or nothing for a skipped check
  // (no verdict, nothing recorded).
  // `wake`: the user asked for this check, which wakes a sleeping disk as Manual Test does.
  std::optional<int> Check(CDriveTable& table, int index, const Settings& settings,
                           bool wake = false);

 private:
  const platform::Clock& clock_;
  // The minute of the first check of each drive skipped in a row; none while it is checked.
  std::array<std::optional<int64_t>, DRIVE_COUNT> skippedSince_{};
};

// Minutes since 1 January 1970 of a local time, for telling how long ago another was.
int64_t MinutesSinceEpoch(const platform::LocalTime& time);

}  // namespace dv

// The arithmetic of the monitor's poll: when a polling period is over, which drives a poll
// checks, and which status results call for the notification policy.
#pragma once

#include <cstdint>

#include "engine/drive_table.h"
#include "settings/settings.h"

namespace dv {

// The polling period in minutes, Hours × 60 + Minutes taken as an unsigned 32-bit number: a
// negative sum stored by hand is so large that the period never ends, and a sum of 0 ends it at
// every tick.
uint32_t PollingPeriod(const Settings& settings);

// Whether a poll is due after `minutesSinceCheck` one-minute ticks.
bool PollIsDue(uint32_t minutesSinceCheck, const Settings& settings);

// A drive is polled when it is present, S.M.A.R.T. capable and ATA, and the user has left its
// "TestDrive" box ticked.
bool DriveIsPolled(const DriveRecord& record, int32_t testDrive);

// Every result but "good" (a failure, an advisory attribute, no verdict) is a reason to look at
// the known failures again.
bool StatusCallsForPolicy(int status);

}  // namespace dv

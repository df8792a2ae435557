#include "monitor/polling.h"

namespace dv {

uint32_t PollingPeriod(const Settings& settings) {
  // Unsigned arithmetic wraps where the signed sum of stored extremes would overflow.
  return static_cast<uint32_t>(settings.Hours) * 60u + static_cast<uint32_t>(settings.Minutes);
}

bool PollIsDue(uint32_t minutesSinceCheck, const Settings& settings) {
  return minutesSinceCheck >= PollingPeriod(settings);
}

bool DriveIsPolled(const DriveRecord& record, int32_t testDrive) {
  return record.present && record.smartCapable && record.isAta && testDrive != 0;
}

bool StatusCallsForPolicy(int status) {
  return status != STATUS_GOOD;
}

}  // namespace dv

#include "monitor/sleeping_drives.h"

namespace dv {

int64_t MinutesSinceEpoch(const platform::LocalTime& time) {
  // Days from the civil date (the proleptic Gregorian calendar), counted in 400-year eras.
  const int64_t year = time.month <= 2 ? time.year - 1 : time.year;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t month = time.month > 2 ? time.month - 3 : time.month + 9;
  const int64_t dayOfYear = (153 * month + 2) / 5 + time.day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  const int64_t days = era * 146097 + dayOfEra - 719468;
  return (days * 24 + time.hour) * 60 + time.minute;
}

std::optional<int> SleepingDrives::Check(CDriveTable& table, int index, const Settings& settings,
                                         bool wake) {
  const int64_t now = MinutesSinceEpoch(clock_.Now());
  std::optional<int64_t>& since = skippedSince_[index];
  // A clock set back makes the run look longer, never endless.
  const bool dayOver = since && (now - *since >= LONGEST_SLEEP_MINUTES || now < *since);
  std::optional<int> status;
  if (wake || settings.WakeSleepingDrives || dayOver)
    status = table.CheckDriveStatus(index);
  else
    status = table.CheckDriveStatusIfAwake(index);
  if (status)
    since.reset();
  else if (!since)
    since = now;
  return status;
}

}  // namespace dv

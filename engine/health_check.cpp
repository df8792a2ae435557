// The status check of one drive.
#include "engine/drive_table.h"
#include "engine/time_stamp.h"

namespace dv {
namespace {

constexpr int ATTRIBUTE_ENTRIES = 30;
constexpr int PRE_FAILURE_FLAG = 0x0001;

}  // namespace

int CDriveTable::CheckDriveStatus(int index) {
  if (!SetSmartEnabled(index, 1)) return STATUS_NO_VERDICT;
  int first = ReturnSmartStatus(index);
  if (first == 0 || first == 1) {
    // The drive has a verdict; a second answer decides, and anything but "good" is a failure.
    if (ReturnSmartStatus(index) == 0) return STATUS_GOOD;
    RecordFailure(index);
    return STATUS_FAILURE;
  }
  if (ReadAttributeValues(index) != 1) return STATUS_NO_VERDICT;
  int result = EvaluateAttributes(index);
  if (result == STATUS_FAILURE) RecordFailure(index);
  return result;
}

// The last entry at or below its threshold decides: a pre-failure attribute is a failure, an
// advisory one only advisory. The two sectors are shared by all drives, so a read that fails here
// would compare this drive's values with another drive's thresholds: no verdict then.
int CDriveTable::EvaluateAttributes(int index) {
  if (ReadAttributeValues(index) != 1 || ReadAttributeThresholds(index) != 1)
    return STATUS_NO_VERDICT;
  int result = STATUS_GOOD;
  for (int i = 0; i < ATTRIBUTE_ENTRIES; ++i) {
    const uint8_t* value = &attributeSector[2 + 12 * i];
    const uint8_t* threshold = &thresholdSector[2 + 12 * i];
    uint8_t id = value[0];
    int flags = value[1] | (value[2] << 8);
    uint8_t current = value[3];
    uint8_t limit = threshold[1];
    if (id != 0 && current != 0 && limit != 0 && current <= limit)
      result = (flags & PRE_FAILURE_FLAG) ? STATUS_FAILURE : STATUS_ADVISORY;
  }
  return result;
}

void CDriveTable::RecordFailure(int index) {
  driveFailed[index] = 1;
  char stamp[TIME_STAMP_BUFFER_SIZE];
  if (hooks.addIncident) hooks.addIncident(index, MakeTimeStamp(stamp, *clock));
  MakeTimeStamp(stamp, *clock);
  if (hooks.appendFailureRecord) hooks.appendFailureRecord(index, HISTORY_RECORD_SIZE, stamp);
}

}  // namespace dv

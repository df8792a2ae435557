/*
 * Builds the notice the sinks deliver: the failure flags copied whole, each failed drive's trimmed
 * model, and the warning text.
 */
#include "monitor/failure_sink.h"

#include "engine/identify.h"
#include "monitor/failure_warning.h"

namespace dv {

FailureNotice MakeFailureNotice(const CDriveTable& table) {
  FailureNotice notice;
  notice.driveFailed = table.driveFailed;
  for (int index = 0; index < DRIVE_COUNT; ++index) {
    if (!table.driveFailed[index]) continue;
    std::string model = DriveModel(table.drives[index]);
    // An all-space model gives npos, and npos + 1 is 0, so it becomes empty.
    model.erase(model.find_last_not_of(' ') + 1);
    notice.models[index] = model;
  }
  notice.text = FailureWarningText(table.driveFailed);
  return notice;
}

}  // namespace dv

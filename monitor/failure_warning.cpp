/*
 * Builds the failure warning text and shows the dialog at most once at a time.
 */
#include "monitor/failure_warning.h"

#include "monitor/guard_flag.h"

namespace dv {

std::string FailureWarningText(const std::array<int32_t, DRIVE_COUNT>& driveFailed) {
  std::string text(FAILURE_WARNING_SENTENCE);
  text += '\n';
  bool first = true;
  for (int i = 0; i < DRIVE_COUNT; ++i) {
    if (!driveFailed[i]) continue;
    if (!first) text += ", ";
    text += "Drive " + std::to_string(i);
    first = false;
  }
  return text;
}

void ShowFailureWarning(MonitorState& state, FailureWarningDialog& dialog,
                        const std::array<int32_t, DRIVE_COUNT>& driveFailed) {
  // GuardFlag holds warningOpen at 1 while Run lasts and resets it however Run ends. A request
  // from a callback during Run therefore returns here.
  if (state.warningOpen == 1) return;
  GuardFlag open(state.warningOpen);
  dialog.Run(FailureWarningText(driveFailed));
}

}  // namespace dv

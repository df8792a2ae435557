// The failure warning: its text, the dialog that shows it, and the guard that keeps a second
// warning from opening while one is showing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/drive_table.h"
#include "monitor/failure_sink.h"
#include "monitor/monitor_state.h"

namespace dv {

inline constexpr std::string_view FAILURE_WARNING_SENTENCE =
    "The following S.M.A.R.T. capable device(s) have reported a negative health status: ";

// The sentence, a line break and every failed drive by name in position order: with drives 0 and
// 2 failed the second line reads "Drive 0, Drive 2". It names every drive that has failed since
// the start, not only the one whose check caused the warning.
std::string FailureWarningText(const std::array<int32_t, DRIVE_COUNT>& driveFailed);

// The "WARNING!" dialog; the desktop implements it.
class FailureWarningDialog {
 public:
  virtual ~FailureWarningDialog() = default;
  // Shows `text` modally, in front of other windows, and returns once the user has closed it.
  // Timers and tray clicks keep arriving meanwhile and may call back into the monitor.
  virtual void Run(const std::string& text) = 0;
};

// Shows the warning for the drives failed so far, unless one is showing already: a request that
// arrives while it is open is dropped, not queued.
void ShowFailureWarning(MonitorState& state, FailureWarningDialog& dialog,
                        const std::array<int32_t, DRIVE_COUNT>& driveFailed);

// The warning dialog as a sink of the monitor's decisions to warn.
class FailureWarningSink : public FailureSink {
 public:
  FailureWarningSink(MonitorState& state, FailureWarningDialog& dialog)
      : state_(state), dialog_(dialog) {}
  void Deliver(const FailureNotice& notice) override {
    ShowFailureWarning(state_, dialog_, notice.driveFailed);
  }

 private:
  MonitorState& state_;
  FailureWarningDialog& dialog_;
};

}  // namespace dv

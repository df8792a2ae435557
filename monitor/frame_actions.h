// What the monitor's run asks of the desktop: the pieces that show something or keep time. The
// hidden frame carries them out; the run itself (MonitorLoop) decides only when.
#pragma once

namespace dv {

inline constexpr int TRAY_ICON_ID = 123;

class FrameActions {
 public:
  virtual ~FrameActions() = default;

  // The disclaimer about what S.M.A.R.T. can predict, run modally.
  virtual void ShowDisclaimer() = 0;
  // The start-up capacity splash, run modally until it closes.
  virtual void ShowCapacitySplash() = 0;
  // The notification-area icon: added once, its picture swapped on every blink, removed at the end.
  virtual void AddIcon() = 0;
  virtual void BlinkIcon() = 0;
  virtual void RemoveIcon() = 0;
  // Starts the one-minute poll timer. The 250 ms tick runs only while it has work to do (see
  // SetBlinkTicking), so that an idle monitor wakes once a minute and no more.
  virtual void StartTimers() = 0;
  // Starts (true) or stops (false) the 250 ms tick; asked again whenever what it is for changes.
  virtual void SetBlinkTicking(bool on) = 0;
  // Compares the drive's used space, and its volumes', with the capacity thresholds.
  virtual void CheckCapacity(int index) = 0;
  // Asks whether to stop monitoring; true when the user chose OK.
  virtual bool AskQuitQuestion() = 0;
  // Ends the monitor: the timers stop and the program's event loop ends with exit code 0.
  virtual void EndMonitor() = 0;
};

}  // namespace dv

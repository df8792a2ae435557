// CMainFrame: the program's hidden main object for the whole run. It owns the monitor's run
// (MonitorLoop), its two timers, and the pieces of the desktop that the run calls on: the icon,
// the start-up dialogs, the warnings and the quit question. It never shows a window of its own.
#pragma once

#include <QObject>
#include <QTimer>

#include <memory>
#include <string>

#include "desktop/desktop_notification.h"
#include "desktop/key_accelerator.h"
#include "desktop/tray_icon.h"
#include "monitor/capacity_check.h"
#include "monitor/engine_session.h"
#include "monitor/failure_warning.h"
#include "monitor/frame_actions.h"
#include "monitor/monitor_loop.h"
#include "monitor/monitor_state.h"
#include "platform/clock.h"

namespace dv {

class CMainFrame : public QObject, public FrameActions {
  Q_OBJECT

 public:
  // `clock` tells the once-per-day notification rule the date.
  CMainFrame(EngineSession& session, MonitorState& state, std::string distributorPath,
             const platform::Clock& clock = platform::DefaultClock());
  ~CMainFrame() override;

  // The start-up sequence (MonitorLoop::OnCreate); returns 0.
  int OnCreate();
  // A tick of TIMER_BLINK or TIMER_POLL, as the timers deliver them.
  void OnTimer(unsigned identifier);
  void RecomputeAnyFailure() { loop_.RecomputeAnyFailure(); }
  void PollDrives() { loop_.PollDrives(); }

  MonitorLoop& loop() { return loop_; }
  const QTimer& blinkTimer() const { return blinkTimer_; }
  const QTimer& pollTimer() const { return pollTimer_; }
  // For tests on a simulated bay only: the length of the polling tick, one minute otherwise.
  void SetPollTickForTesting(int milliseconds) { pollTimer_.setInterval(milliseconds); }

  void ShowDisclaimer() override;
  void ShowCapacitySplash() override;
  void AddIcon() override;
  void BlinkIcon() override;
  void RemoveIcon() override;
  void StartTimers() override;
  void SetBlinkTicking(bool on) override;
  void CheckCapacity(int index) override;
  bool AskQuitQuestion() override;
  void EndMonitor() override;

  // What a mouse action on the icon does (`lParam`, a WM_ mouse message; `wParam`, the icon's
  // identifier, is not examined). A left click opens the drive information window: on its Status
  // page once a failure is known, else on the distributor's start page; while the window (or the
  // quit question it asked for) is up, a click only brings it forward. A right double-click
  // opens the Credits. Returns 0.
  long OnTrayNotify(unsigned wParam, unsigned lParam);
  // The program was started again while it runs: what a left click on the icon does, or, while
  // the start-up has not yet added the icon, its dialog brought forward.
  void OnAnotherStart();
  // A command from the icon's menu: open the window as a left click does, check every polled
  // drive now (the next period counts from here), or ask the quit question.
  void OnTrayCommand(TrayCommand command);
  // Runs the drive information window on page `startPage` until it closes, and publishes it and
  // its pages meanwhile. While one is open no second one opens.
  void OpenInfoSheet(int startPage);
  // The Credits dialog, at most one at a time: from a right double-click on the icon or
  // Ctrl+Alt+Shift+T in any window of the program.
  void ShowCredits();
  // The program's help on its own topic, in front of `over`, the modal window that asks for it.
  void ShowHelp(QWidget* over);
  // The action of the failure's desktop notification: the drive information window on its Status
  // page with drive `drive` (the first failed one) chosen; an open window is brought forward
  // and turned to it.
  void ShowFailedDriveStatus(int drive);
  // Manual Test on the Status page found a failure and recorded it.
  void OnManualTestFailure();
  // The failure warning for every drive failed so far, unless one is showing already.
  void ShowFailureWarning();
  // The dialog through which failures are told to the user, instead of a fresh WARNING! dialog
  // for each warning.
  void SetFailureWarningDialog(std::unique_ptr<FailureWarningDialog> dialog);

  CTrayIcon trayIcon;
  CDesktopNotification& desktopNotification() { return desktopNotification_; }

 signals:
  // The user confirmed the quit question: the icon is gone and the timers have stopped.
  void ended();

 private:
  EngineSession& session_;
  MonitorState& state_;
  QTimer blinkTimer_;
  QTimer pollTimer_;
  MonitorLoop loop_;

  // Each warning is a CFailureWarningDlg of its own, made when it shows and gone when it closes,
  // unless another dialog was set.
  struct FailureWarningRelay : FailureWarningDialog {
    void Run(const std::string& text) override;
    std::unique_ptr<FailureWarningDialog> replacement;
  };
  struct FreshLowSpaceWarning : LowSpaceDialog {
    int Run(LowSpaceRequest& request) override;
  };
  // What a capacity warning asks of the drive information window.
  struct CapacitySheet : CapacitySheetActions {
    explicit CapacitySheet(CMainFrame& frame) : frame(frame) {}
    void OpenInfoSheet(int32_t page) override;
    void ShowConfigureThreshold(Threshold which, int32_t percent) override;
    CMainFrame& frame;
  };

  FailureWarningRelay failureWarning_;
  CDesktopNotification desktopNotification_;
  FailureWarningSink warningSink_;
  FreshLowSpaceWarning lowSpaceWarning_;
  CapacitySheet capacitySheet_;
  CapacityCheck capacityCheck_;
  KeyAccelerator creditsAccelerator_;
};

}  // namespace dv

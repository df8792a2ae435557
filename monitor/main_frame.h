// CMainFrame: the program's hidden main object for the whole run. It owns the monitor's run
// (MonitorLoop), its two timers, and the pieces of the desktop that the run calls on: the icon,
// the start-up dialogs, the warnings and the quit question. It never shows a window of its own.
#pragma once

#include <QObject>
#include <QTimer>

#include <string>

#include "monitor/engine_session.h"
#include "monitor/frame_actions.h"
#include "monitor/monitor_loop.h"
#include "monitor/monitor_state.h"

namespace dv {

class CMainFrame : public QObject, public FrameActions {
  Q_OBJECT

 public:
  CMainFrame(EngineSession& session, MonitorState& state, std::string distributorPath);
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

  void ShowDisclaimer() override;
  void ShowCapacitySplash() override;
  void AddIcon() override;
  void BlinkIcon() override;
  void RemoveIcon() override;
  void StartTimers() override;
  void RunNotificationPolicy() override;
  void CheckCapacity(int index) override;
  bool AskQuitQuestion() override;
  void EndMonitor() override;

 signals:
  // The user confirmed the quit question: the icon is gone and the timers have stopped.
  void ended();

 private:
  QTimer blinkTimer_;
  QTimer pollTimer_;
  MonitorLoop loop_;
};

}  // namespace dv

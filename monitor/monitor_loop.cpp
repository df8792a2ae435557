#include "monitor/monitor_loop.h"

#include <utility>

#include "monitor/guard_flag.h"
#include "monitor/polling.h"

namespace dv {

MonitorLoop::MonitorLoop(CDriveTable& table, const SettingsStore& store, HistoryStore& history,
                         MonitorState& state, FrameActions& actions, std::string distributorPath,
                         const platform::Clock& clock)
    : distributor(distributorPath, store),
      notificationPolicy(store, settings, clock),
      sleepingDrives(clock),
      table_(table),
      store_(store),
      history_(history),
      state_(state),
      actions_(actions),
      distributorPath_(std::move(distributorPath)) {}

int MonitorLoop::OnCreate() {
  ReadDistributorBytes(distributorPath_, state_);
  if (ReadSettingNumber(store_, setting::SHOW_DISCLAIMER) != 0) actions_.ShowDisclaimer();
  actions_.ShowCapacitySplash();
  settings = LoadSettings(store_, distributor.warnPercent);
  actions_.AddIcon();
  // The timers start only here, so neither the blink nor a poll can run while the disclaimer or
  // the splash is showing.
  actions_.StartTimers();
  timersStarted_ = true;
  creditsOpen = 0;
  state_.warningOpen = 0;
  state_.sheetOpenCount = 0;
  history_.EnsureHistoryFiles();
  // Failures found by the start-up probe are reported here.
  RecomputeAnyFailure();
  if (state_.anyFailure) ConsiderWarning();
  for (int index = 0; index < DRIVE_COUNT; ++index)
    if (table_.drives[index].present) actions_.CheckCapacity(index);
  return 0;
}

void MonitorLoop::OnTimer(unsigned identifier) {
  if (ended_) return;
  if (identifier == TIMER_BLINK) OnBlinkTick();
  if (identifier == TIMER_POLL) OnPollTick();
}

void MonitorLoop::RecomputeAnyFailure() {
  for (int index = 0; index < DRIVE_COUNT; ++index)
    if (table_.driveFailed[index]) state_.anyFailure = 1;
  UpdateBlinkTicking();
}

bool MonitorLoop::BlinkTickWanted() const {
  return (state_.anyFailure && !state_.sheetIsOpen) || state_.quitRequested;
}

void MonitorLoop::UpdateBlinkTicking() {
  if (!timersStarted_ || ended_) return;
  actions_.SetBlinkTicking(BlinkTickWanted());
}

void MonitorLoop::AskToQuit() {
  if (ended_) return;
  QuitQuestion();
  UpdateBlinkTicking();
}

void MonitorLoop::ConsiderWarning() {
  if (!notificationPolicy.DecideToWarn(table_.driveFailed)) return;
  const FailureNotice notice = MakeFailureNotice(table_);
  for (FailureSink* sink : failureSinks_) sink->Deliver(notice);
}

void MonitorLoop::PollDrives(bool userAsked) {
  for (int index = 0; index < DRIVE_COUNT && !ended_; ++index) {
    if (!DriveIsPolled(table_.drives[index], settings.TestDrive[index])) continue;
    // A skipped check of a sleeping disk has nothing to tell; its volumes' space is measured
    // all the same, which does not wake it.
    std::optional<int> status = sleepingDrives.Check(table_, index, settings, userAsked);
    if (status && StatusCallsForPolicy(*status)) {
      RecomputeAnyFailure();
      if (state_.anyFailure) ConsiderWarning();
    }
    if (!ended_) actions_.CheckCapacity(index);
  }
  // Reset only now: a tick that arrives while a warning of this poll is open counts on from the
  // old value and may start a nested poll, and the next period is measured from here.
  minutesSinceCheck = 0;
}

void MonitorLoop::OnBlinkTick() {
  if (!state_.sheetIsOpen && state_.anyFailure) actions_.BlinkIcon();
  if (state_.quitRequested) {
    // Cleared before the question opens: the ticks that keep coming while it is showing must
    // not ask a second time.
    state_.quitRequested = 0;
    QuitQuestion();
  }
  UpdateBlinkTicking();
}

void MonitorLoop::QuitQuestion() {
  if (quitQuestionOpen_) return;
  bool quit = false;
  {
    GuardFlag open(quitQuestionOpen_);
    quit = actions_.AskQuitQuestion();
  }
  if (quit) {
    ended_ = true;
    actions_.RemoveIcon();
    actions_.EndMonitor();
    return;
  }
  state_.quitRequested = 0;
  // The window that asked for the question has closed; one asked from the icon's menu may still
  // be open, and stays counted as open.
  if (!state_.sheetIsOpen) state_.sheetOpenCount = 0;
}

void MonitorLoop::OnPollTick() {
  ++minutesSinceCheck;
  if (PollIsDue(minutesSinceCheck, settings)) PollDrives();
}

}  // namespace dv

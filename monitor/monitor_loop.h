// The monitor's run, free of any toolkit: the start-up sequence in its order, the one-minute tick
// with the poll of the enabled drives, and what each 250 ms tick does (blink, quit question).
// The hidden frame (CMainFrame) owns it, drives it with its two timers and carries out what it
// asks through FrameActions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/drive_table.h"
#include "history/history_store.h"
#include "monitor/distributor_info.h"
#include "monitor/failure_sink.h"
#include "monitor/frame_actions.h"
#include "monitor/monitor_state.h"
#include "monitor/notification_policy.h"
#include "monitor/sleeping_drives.h"
#include "platform/clock.h"
#include "settings/settings.h"
#include "settings/settings_store.h"

namespace dv {

inline constexpr unsigned TIMER_BLINK = 100;  // every 250 ms: blink, quit question
inline constexpr unsigned TIMER_POLL = 101;   // every minute: count, and poll once per period

inline constexpr int BLINK_PERIOD_MS = 250;
inline constexpr int POLL_TICK_MS = 60000;

inline constexpr const char* QUIT_QUESTION_TEXT =
    "If you choose to exit this application your S.M.A.R.T. capable drives will no longer be "
    "monitored.";
inline constexpr const char* QUIT_QUESTION_CAPTION = "Quit Diskvigil";

class MonitorLoop {
 public:
  // Reads the distributor file at `distributorPath` (empty: there is none) into `distributor`;
  // the start-up takes the file's first two bytes again for the About page.
  // `clock` tells the once-per-day notification rule the date, and how long a sleeping disk has
  // gone unchecked.
  MonitorLoop(CDriveTable& table, const SettingsStore& store, HistoryStore& history,
              MonitorState& state, FrameActions& actions, std::string distributorPath,
              const platform::Clock& clock = platform::DefaultClock());

  // Where the decisions to warn about failed drives go, in the order added.
  void AddFailureSink(FailureSink& sink) { failureSinks_.push_back(&sink); }

  // The start-up sequence: distributor bytes, disclaimer, splash, settings, icon, timers, flags,
  // history files, the failures the probe found, the capacity of every present drive. Returns 0.
  int OnCreate();

  // One tick of TIMER_BLINK or TIMER_POLL; other identifiers are not the loop's.
  void OnTimer(unsigned identifier);

  // Sets anyFailure once some drive has a failure recorded; never clears it.
  void RecomputeAnyFailure();

  // Whether the 250 ms tick has work: an icon to blink (a failure is known and the drive
  // information window is closed) or a quit question to ask.
  bool BlinkTickWanted() const;
  // Starts or stops the 250 ms tick as BlinkTickWanted says, once the timers run. The run calls
  // it itself where it changes what the tick is for; whoever opens or closes the drive
  // information window, or asks for the quit question, calls it afterwards.
  void UpdateBlinkTicking();

  // The quit question, asked now (from the icon's menu): OK ends the run as the question on the
  // tick does; Cancel goes on monitoring. A question already showing is not asked twice.
  void AskToQuit();

  // A reason to warn while a failure is known: the notification rule decides, and a yes goes to
  // every failure sink.
  void ConsiderWarning();

  // The poll: checks every polled drive (leaving a sleeping disk asleep where it may), reconsiders
  // the warnings after every result but good, checks each polled drive's capacity, then starts
  // the next period.
  // `userAsked`: the user chose to check the drives now, which wakes sleeping disks too.
  void PollDrives(bool userAsked = false);

  // True once the user has confirmed the quit question; the ticks do nothing from then on.
  bool ended() const { return ended_; }

  Settings settings;             // loaded at start-up; the Configure page changes it
  CDistributorInfo distributor;  // read when the frame is made
  NotificationPolicy notificationPolicy;
  SleepingDrives sleepingDrives;
  uint32_t minutesSinceCheck = 0;  // one-minute ticks since the last poll ended
  int32_t creditsOpen = 0;         // the Credits dialog is showing

 private:
  void OnBlinkTick();
  void OnPollTick();
  // The question and what its answer does; false when it is showing already.
  void QuitQuestion();

  CDriveTable& table_;
  const SettingsStore& store_;
  HistoryStore& history_;
  MonitorState& state_;
  FrameActions& actions_;
  std::string distributorPath_;
  std::vector<FailureSink*> failureSinks_;
  bool ended_ = false;
  bool timersStarted_ = false;
  int32_t quitQuestionOpen_ = 0;
};

}  // namespace dv

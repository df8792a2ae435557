// CTestingApp: the application object. It opens the engine session, runs the start-up probe
// (whose message, if any, appears in a box of its own), ends at once when nothing can be
// monitored, and otherwise creates the hidden CMainFrame and runs until the user quits. What the
// state directory does not let it save goes to stderr and the system log as it happens, and the
// first such trouble also to a box, once per run.
#pragma once

#include <memory>
#include <string>

#include "desktop/main_frame.h"
#include "monitor/command_line.h"
#include "monitor/engine_session.h"
#include "monitor/monitor_state.h"

namespace dv {

// For tests only, and only with a simulated bay: the polling tick in milliseconds (10 to 60000)
// instead of one minute.
inline constexpr const char* TESTING_POLL_TICK_VARIABLE = "DISKVIGIL_TESTING_POLL_TICK_MS";

class CTestingApp {
 public:
  // `options` has its state directory resolved; `demoBay` is the bay file that --demo stands
  // for; `distributorPath` is the distributor file (empty: none).
  CTestingApp(CommandLine options, std::string demoBay, std::string distributorPath);
  ~CTestingApp();

  // Opens the engine session: the device backend, the state directory and its stores. False,
  // with `error` set, when the bay file is refused; nothing has been written then. A state
  // directory that cannot be used is told once the run starts, and watching goes on. Needs no
  // desktop.
  bool OpenSession(std::string& error);

  // The rest of the run inside an existing QApplication, opening the session first where that
  // has not been done: the start-up probe, InitInstance and the event loop. The exit code: 0
  // after the quit question or when nothing can be monitored; 2 when the session cannot be
  // opened (the reason on stderr).
  int Run();

  // Runs the start-up probe; its message, if any, appears in a box with no owner.
  void RunStartupProbe();
  // Creates the hidden frame and runs its start-up, unless the probe found nothing to monitor;
  // the frame is then absent and the run ends.
  bool InitInstance();

  // A second start asked for the window: the frame opens it as a click on the icon does; before
  // the frame runs, the start-up's dialog showing is brought forward.
  void OnAnotherStart();

  EngineSession* session() { return session_.get(); }
  CMainFrame* mainFrame() { return frame_.get(); }
  MonitorState state;

 private:
  void ApplyTestingPollTick();
  // From now on every line of the session's SaveTrouble goes to stderr and the system log; the
  // first is kept for the box.
  void WatchSaveTrouble();

  CommandLine options_;
  std::string demoBay_;
  std::string distributorPath_;
  std::unique_ptr<EngineSession> session_;
  std::unique_ptr<CMainFrame> frame_;
  bool saveTroubleTold_ = false;
  // The first trouble, until its box shows. Shared with the timer that shows the box of trouble
  // found during the run, which may outlive this object.
  std::shared_ptr<std::string> saveTroubleNotice_ = std::make_shared<std::string>();
};

}  // namespace dv

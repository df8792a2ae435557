#include "desktop/testing_app.h"

#include <QApplication>
#include <QTimer>

#include <malloc.h>

#include <cstdlib>
#include <iostream>
#include <utility>

#include "monitor/device_trouble.h"
#include "ui/message_box.h"

namespace dv {
namespace {

// Shows the first thing that could not be saved, if it has not been shown yet.
void ShowSaveTrouble(std::string& notice) {
  if (notice.empty()) return;
  const std::string line = std::exchange(notice, {});
  MessageBox(nullptr,
             QStringLiteral("Diskvigil cannot save its settings and the failure histories of the "
                            "drives:\n\n%1\n\nIt goes on watching the drives and warns as "
                            "usual, but what changes is not kept after it ends.")
                 .arg(QString::fromStdString(line)),
             QString::fromLatin1(PROGRAM_TITLE), MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

CTestingApp::CTestingApp(CommandLine options, std::string demoBay, std::string distributorPath)
    : options_(std::move(options)),
      demoBay_(std::move(demoBay)),
      distributorPath_(std::move(distributorPath)) {}

CTestingApp::~CTestingApp() = default;

bool CTestingApp::OpenSession(std::string& error) {
  session_ = EngineSession::Open(options_, demoBay_, error);
  return session_ != nullptr;
}

void CTestingApp::RunStartupProbe() {
  session_->RunStartupProbe([this](const std::string& message) {
    // Below the message, why each position the program tried could not be monitored, where the
    // backend tells it: the message alone names a driver no Linux machine has.
    std::string text = message;
    const std::vector<std::string> reasons = session_->DeviceTroubleReasons();
    if (!reasons.empty()) text += "\n";
    for (const std::string& reason : reasons) text += "\n" + reason;
    // No owner and no caption of its own: no window of the program exists yet.
    MessageBox(nullptr, QString::fromStdString(text), QString(), MB_OK);
  });
}

bool CTestingApp::InitInstance() {
  // The probe has already told the user why.
  if (session_->table().nothingToMonitor) return true;
  frame_ = std::make_unique<CMainFrame>(*session_, state, distributorPath_);
  // The frame's end is the program's end, also when the question was answered inside a dialog's
  // own event loop: exit ends every loop that runs.
  QObject::connect(frame_.get(), &CMainFrame::ended, qApp, [] { QCoreApplication::exit(0); });
  ApplyTestingPollTick();
  frame_->OnCreate();
  return true;
}

void CTestingApp::ApplyTestingPollTick() {
  // The end-to-end test shortens the one-minute polling tick so that a poll comes within
  // seconds. It is honoured on a simulated bay only: on real drives a stray variable must never
  // change how often the drives are asked.
  if (!options_.demo && options_.simulate.empty()) return;
  const char* value = std::getenv(TESTING_POLL_TICK_VARIABLE);
  if (!value || !*value) return;
  char* end = nullptr;
  const long milliseconds = std::strtol(value, &end, 10);
  if (*end != '\0' || milliseconds < 10 || milliseconds > POLL_TICK_MS) return;
  frame_->SetPollTickForTesting(static_cast<int>(milliseconds));
}

void CTestingApp::OnAnotherStart() {
  if (frame_) {
    frame_->OnAnotherStart();
    return;
  }
  if (QWidget* front = QApplication::activeModalWidget()) {
    front->raise();
    front->activateWindow();
  }
}

void CTestingApp::WatchSaveTrouble() {
  std::shared_ptr<std::string> notice = saveTroubleNotice_;
  session_->saveTrouble().Listen([this, notice](const std::string& line) {
    ReportSaveTrouble("diskvigil", line, std::cerr);
    if (saveTroubleTold_) return;
    saveTroubleTold_ = true;
    *notice = line;
    // Shown from the event loop, never from inside the check or the write that failed.
    QTimer::singleShot(0, qApp, [notice] { ShowSaveTrouble(*notice); });
  });
}

int CTestingApp::Run() {
  std::string error;
  if (!session_ && !OpenSession(error)) {
    std::cerr << "diskvigil: " << error << "\n";
    return 2;
  }
  RunStartupProbe();
  WatchSaveTrouble();
  // What the start-up found is told before the frame's own start-up dialogs.
  if (!session_->table().nothingToMonitor) ShowSaveTrouble(*saveTroubleNotice_);
  InitInstance();
  if (!frame_) {
    // The box said what the program found; why the drives could not be reached, where known,
    // goes to the terminal and the system log.
    ReportDeviceTrouble("diskvigil", session_->DeviceTrouble(), std::cerr);
    return 0;
  }
  // The start-up may already have ended the run (a quit confirmed in a start-up dialog's loop).
  if (frame_->loop().ended()) return 0;
  // What the start-up's dialogs and pictures took is free again; give it back to the system, so
  // that the monitor rests in as little memory as it needs.
  malloc_trim(0);
  return QApplication::exec();
}

}  // namespace dv

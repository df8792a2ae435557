#include "monitor/main_frame.h"

#include "ui/message_box.h"

namespace dv {

CMainFrame::CMainFrame(EngineSession& session, MonitorState& state, std::string distributorPath)
    : loop_(session.table(), session.settings(), session.history(), state, *this,
            std::move(distributorPath)) {
  blinkTimer_.setInterval(BLINK_PERIOD_MS);
  pollTimer_.setInterval(POLL_TICK_MS);
  // Precise: a coarse timer may fire up to 5 % late on every tick, which over a period of hours
  // adds up to minutes.
  pollTimer_.setTimerType(Qt::PreciseTimer);
  connect(&blinkTimer_, &QTimer::timeout, this, [this] { OnTimer(TIMER_BLINK); });
  connect(&pollTimer_, &QTimer::timeout, this, [this] { OnTimer(TIMER_POLL); });
}

CMainFrame::~CMainFrame() = default;

int CMainFrame::OnCreate() {
  return loop_.OnCreate();
}

void CMainFrame::OnTimer(unsigned identifier) {
  loop_.OnTimer(identifier);
}

// The disclaimer dialog is not built yet: the start-up goes on as if the user had closed it.
void CMainFrame::ShowDisclaimer() {}

// The capacity splash is not built yet: the start-up goes on as if it had closed.
void CMainFrame::ShowCapacitySplash() {}

// The notification-area icon is not built yet; until it is, the monitor runs without one.
void CMainFrame::AddIcon() {}
void CMainFrame::BlinkIcon() {}
void CMainFrame::RemoveIcon() {}

void CMainFrame::StartTimers() {
  blinkTimer_.start();
  pollTimer_.start();
}

// The notification policy and its warning dialog are not built yet: failures are recorded in the
// drives' histories, but nobody is warned.
void CMainFrame::RunNotificationPolicy() {}

// The capacity warnings are not built yet.
void CMainFrame::CheckCapacity(int index) {
  (void)index;
}

bool CMainFrame::AskQuitQuestion() {
  return MessageBox(nullptr, QString::fromLatin1(QUIT_QUESTION_TEXT),
                    QString::fromLatin1(QUIT_QUESTION_CAPTION), MB_OKCANCEL | MB_TASKMODAL) == IDOK;
}

void CMainFrame::EndMonitor() {
  blinkTimer_.stop();
  pollTimer_.stop();
  emit ended();
}

}  // namespace dv

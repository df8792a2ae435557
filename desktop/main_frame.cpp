#include "desktop/main_frame.h"

#include <QApplication>

#include <malloc.h>

#include <iostream>
#include <vector>

#include "desktop/capacity_splash_dlg.h"
#include "desktop/credits_dlg.h"
#include "desktop/disclaimer_dlg.h"
#include "desktop/failure_warning_dlg.h"
#include "desktop/low_space_dlg.h"
#include "monitor/guard_flag.h"
#include "ui/about_page.h"
#include "ui/capacity_info_page.h"
#include "ui/configure_page.h"
#include "ui/drive_parameters_page.h"
#include "ui/help_window.h"
#include "ui/history_page.h"
#include "ui/info_sheet_globals.h"
#include "ui/message_box.h"
#include "ui/picture_resource.h"
#include "ui/property_page.h"
#include "ui/ps_diskvigil.h"
#include "ui/status_page.h"

namespace dv {

CMainFrame::CMainFrame(EngineSession& session, MonitorState& state, std::string distributorPath,
                       const platform::Clock& clock)
    : session_(session),
      state_(state),
      loop_(session.table(), session.settings(), session.history(), state, *this,
            std::move(distributorPath), clock),
      desktopNotification_(CDesktopNotification::BusProvider()(),
                           ReadPng(QStringLiteral(":/icons/hicolor/48x48/apps/diskvigil.png"))),
      warningSink_(state, failureWarning_),
      capacitySheet_(*this),
      capacityCheck_(session.table(), loop_.settings, loop_.distributor, state, lowSpaceWarning_,
                     capacitySheet_),
      creditsAccelerator_(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_T, [this] { ShowCredits(); }) {
  blinkTimer_.setInterval(BLINK_PERIOD_MS);
  pollTimer_.setInterval(POLL_TICK_MS);
  // Precise: a coarse timer may fire up to 5 % late on every tick, which over a period of hours
  // adds up to minutes.
  pollTimer_.setTimerType(Qt::PreciseTimer);
  // The notification first: the dialog is modal and returns only once the user has closed it.
  loop_.AddFailureSink(desktopNotification_);
  loop_.AddFailureSink(warningSink_);
  desktopNotification_.onShowStatus = [this](int drive) { ShowFailedDriveStatus(drive); };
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

void CMainFrame::ShowDisclaimer() {
  CDisclaimerDlg dialog(session_.settings());
  dialog.exec();
}

void CMainFrame::ShowCapacitySplash() {
  CCapacitySplashDlg splash(session_.table());
  splash.exec();
}

namespace {

constexpr const char* NO_NOTIFICATION_AREA_TEXT =
    "This desktop has no notification area, so Diskvigil cannot show its icon. Diskvigil goes on "
    "monitoring your drives, warns you when one fails or fills up, and shows its icon as soon as "
    "a notification area appears. Meanwhile, start Diskvigil again to open the drive information "
    "window.";

}  // namespace

void CMainFrame::AddIcon() {
  trayIcon.SetCommandHandler([this](TrayCommand command) { OnTrayCommand(command); });
  // Told from the frame's timer loop, so the monitoring goes on while the box is up.
  trayIcon.AddIcon([this](unsigned mouseMessage) { OnTrayNotify(TRAY_ICON_ID, mouseMessage); },
                   [] {
                     // Also for whoever started it from a terminal or reads the session's log.
                     std::cerr << "diskvigil: " << NO_NOTIFICATION_AREA_TEXT << "\n";
                     MessageBox(nullptr, QString::fromLatin1(NO_NOTIFICATION_AREA_TEXT),
                                QString::fromLatin1(PROGRAM_TITLE), MB_OK | MB_ICONEXCLAMATION);
                   });
}

void CMainFrame::BlinkIcon() {
  trayIcon.BlinkIcon();
}

void CMainFrame::RemoveIcon() {
  trayIcon.RemoveIcon();
}

void CMainFrame::StartTimers() {
  pollTimer_.start();
}

void CMainFrame::SetBlinkTicking(bool on) {
  if (!on)
    blinkTimer_.stop();
  else if (!blinkTimer_.isActive())
    blinkTimer_.start();
}

void CMainFrame::ShowFailureWarning() {
  warningSink_.Deliver(MakeFailureNotice(session_.table()));
}

void CMainFrame::FailureWarningRelay::Run(const std::string& text) {
  if (replacement) return replacement->Run(text);
  CFailureWarningDlg dialog;
  dialog.Run(text);
}

void CMainFrame::CheckCapacity(int index) {
  capacityCheck_.CheckCapacity(index);
}

int CMainFrame::FreshLowSpaceWarning::Run(LowSpaceRequest& request) {
  CLowSpaceDlg dialog;
  return dialog.Run(request);
}

void CMainFrame::CapacitySheet::OpenInfoSheet(int32_t page) {
  frame.OpenInfoSheet(page);
}

// The page shows both thresholds as the monitor's settings hold them, which the warning has just
// changed; it is there only while the window runs with it.
void CMainFrame::CapacitySheet::ShowConfigureThreshold(Threshold which, int32_t percent) {
  (void)which;
  (void)percent;
  if (configPage) configPage->RefreshThresholds();
}

void CMainFrame::ShowCredits() {
  if (loop_.creditsOpen == 1) return;
  GuardFlag open(loop_.creditsOpen);
  CCreditsDlg credits;
  credits.exec();
}

bool CMainFrame::AskQuitQuestion() {
  return MessageBox(nullptr, QString::fromLatin1(QUIT_QUESTION_TEXT),
                    QString::fromLatin1(QUIT_QUESTION_CAPTION), MB_OKCANCEL | MB_TASKMODAL) == IDOK;
}

long CMainFrame::OnTrayNotify(unsigned wParam, unsigned lParam) {
  (void)wParam;
  switch (lParam) {
    case WM_LBUTTONDOWN:
      if (state_.sheetOpenCount != 0) {
        // The window is up, or the quit question it asked for is: bring that forward.
        QWidget* front = QApplication::activeModalWidget();
        if (!front && theSheet) front = theSheet;
        if (front) {
          front->raise();
          front->activateWindow();
        }
        return 0;
      }
      OpenInfoSheet(state_.anyFailure ? PAGE_STATUS : loop_.distributor.startPage);
      return 0;
    case WM_RBUTTONDBLCLK:
      ShowCredits();
      return 0;
    default:
      return 0;
  }
}

void CMainFrame::OnAnotherStart() {
  if (loop_.ended()) return;
  if (!trayIcon.Added()) {
    if (QWidget* front = QApplication::activeModalWidget()) {
      front->raise();
      front->activateWindow();
    }
    return;
  }
  OnTrayNotify(TRAY_ICON_ID, WM_LBUTTONDOWN);
}

void CMainFrame::OnTrayCommand(TrayCommand command) {
  if (loop_.ended()) return;
  switch (command) {
    case TrayCommand::Open:
      OnTrayNotify(TRAY_ICON_ID, WM_LBUTTONDOWN);
      return;
    case TrayCommand::CheckNow:
      // Asked for by the user: sleeping disks are woken for it, as by Manual Test.
      loop_.PollDrives(true);
      return;
    case TrayCommand::Quit:
      loop_.AskToQuit();
      return;
  }
}

void CMainFrame::OpenInfoSheet(int startPage) {
  if (state_.sheetIsOpen) {
    // Asked again while the window runs (by a low disk space warning raised meanwhile): the
    // Configure page shows the thresholds the user may just have changed.
    if (configPage) configPage->RefreshThresholds();
    return;
  }
  CDriveTable& table = session_.table();
  // The pages live for this showing only, and are destroyed after the window.
  std::vector<std::unique_ptr<CPropertyPage>> pages;
  CPSDiskvigil sheet(QString::fromLatin1(SHEET_CAPTION), nullptr, startPage, table, state_);
  theSheet = &sheet;
  sheet.onHelp = [this, &sheet] { ShowHelp(&sheet); };
  // Each page takes its tab at its own index, whatever order they are added in, and is
  // published for the others while the window runs.
  auto add = [&]<class Page>(int index, Page*& published, std::unique_ptr<Page> page) {
    published = page.get();
    sheet.AddPage(index, page.get());
    pages.push_back(std::move(page));
  };
  add(PAGE_DRIVE_PARAMETERS, parametersPage, std::make_unique<CPPDParams>(table));
  add(PAGE_STATUS, statusPage,
      std::make_unique<CPPSStatus>(table, session_.history(), [this] { OnManualTestFailure(); }));
  add(PAGE_HISTORY, historyPage, std::make_unique<CPPHistory>(table, session_.history()));
  add(PAGE_CONFIGURE, configPage,
      std::make_unique<CPPConfig>(table, loop_.settings, session_.settings()));
  add(PAGE_CAPACITY_INFO, capacityPage, std::make_unique<CPPCapInfo>(table));
  add(PAGE_ABOUT, aboutPage, std::make_unique<CPPAbout>(state_));

  // A failure found by a poll while the window runs shows on the History page at once.
  ConnectHistoryPage(table, historyPage);
  {
    GuardFlag open(state_.sheetIsOpen);
    // The icon keeps its picture while the window is open: nothing for the 250 ms tick to do.
    loop_.UpdateBlinkTicking();
    sheet.exec();
  }
  // Blinking again, or the quit question that the close box asked for.
  loop_.UpdateBlinkTicking();
  // The window's pages and pictures are gone: their memory goes back to the system.
  QTimer::singleShot(0, [] { malloc_trim(0); });
  ConnectHistoryPage(table, nullptr);
  theSheet = nullptr;
  parametersPage = nullptr;
  statusPage = nullptr;
  historyPage = nullptr;
  configPage = nullptr;
  capacityPage = nullptr;
  aboutPage = nullptr;
}

void CMainFrame::ShowHelp(QWidget* over) {
  CHelpWindow::ShowTopic(QString::fromLatin1(HELP_KEYWORD_PROGRAM), over);
}

void CMainFrame::ShowFailedDriveStatus(int drive) {
  if (loop_.ended()) return;
  if (state_.sheetIsOpen && theSheet) {
    theSheet->SetActivePage(PAGE_STATUS);
    if (drive >= 0) theSheet->SelectDrive(drive);
    theSheet->raise();
    theSheet->activateWindow();
    return;
  }
  // Opened on the Status page, the window chooses the first failed drive by itself.
  if (state_.sheetOpenCount == 0 && state_.anyFailure) {
    OpenInfoSheet(PAGE_STATUS);
    return;
  }
  OnTrayNotify(TRAY_ICON_ID, WM_LBUTTONDOWN);
}

void CMainFrame::OnManualTestFailure() {
  // The check has recorded the failure: the icon blinks from the next tick, and the user is
  // warned as on any other failure found.
  RecomputeAnyFailure();
  ShowFailureWarning();
}

void CMainFrame::SetFailureWarningDialog(std::unique_ptr<FailureWarningDialog> dialog) {
  failureWarning_.replacement = std::move(dialog);
}

void CMainFrame::EndMonitor() {
  blinkTimer_.stop();
  pollTimer_.stop();
  emit ended();
}

}  // namespace dv

// CPSDiskvigil: the drive information window. Its pages sit in tabs in a fixed order; under them
// a row of buttons, one per ATA drive, chooses the drive every page shows, with a blue frame
// marking the chosen one and the buttons of failed drives blinking. Done closes it; its close box
// asks the monitor to put the quit question.
#pragma once

#include <QDialog>
#include <QTimer>

#include <array>
#include <functional>

#include "engine/drive_table.h"
#include "monitor/monitor_state.h"
#include "ui/drive_selector.h"

class QLabel;
class QPushButton;
class QTabWidget;

namespace dv {

class CDriveButton;
class CPropertyPage;

inline constexpr int SHEET_PAGE_SLOTS = 6;
inline constexpr unsigned TIMER_BUTTON_BLINK = 100;
inline constexpr int BUTTON_BLINK_PERIOD_MS = 250;
inline constexpr const char* SHEET_CAPTION = "Diskvigil";

class CPSDiskvigil : public QDialog {
 public:
  // The window opens on page `startPage` (one of the PAGE_ indexes). The drive kinds are taken
  // from `table` now, and the drive selected first is the lowest failed one, else drive 0.
  CPSDiskvigil(const QString& caption, QWidget* parent, int startPage, const CDriveTable& table,
               MonitorState& state);
  ~CPSDiskvigil() override;

  // Puts `page` in the tab of page index `index`, keeping the tabs in index order whatever order
  // the pages are added in. The page stays the caller's: the window never deletes it.
  void AddPage(int index, CPropertyPage* page);
  CPropertyPage* GetPage(int index) const;
  // The page index of the tab shown now; -1 before any page is added.
  int GetActiveIndex() const;
  // The page index the window was asked to open on.
  int StartPage() const { return startPage_; }
  // Shows the tab of page `index`; a page that is not there leaves the tab as it is.
  void SetActivePage(int index);

  // Shows drive `index` on every page and frames its button.
  void SelectDrive(int index);
  // Closes the window for good: nothing is pending any more.
  void OnDone();
  void OnTimer(unsigned identifier);

  DriveSelector selector;
  std::array<int32_t, DRIVE_COUNT> blinkFlags{};

  // The controls, for those who look at the window; null for a drive without a button.
  CDriveButton* DriveButton(int index) const { return driveButtons_[std::size_t(index)]; }
  QLabel* DriveCaption(int index) const { return driveCaptions_[std::size_t(index)]; }
  QPushButton* DoneButton() const { return done_; }
  QPushButton* HelpButton() const { return help_; }
  QTabWidget* Tabs() const { return tabs_; }
  QTimer& BlinkTimer() { return blinkTimer_; }
  // The bottom edge of Help (exclusive), on which the drive row stands.
  int HelpBottom() const { return helpBottom_; }
  const std::array<int, DRIVE_COUNT>& Slots() const { return slots_; }

  // What Help opens: the program's help.
  std::function<void()> onHelp;

  void setVisible(bool visible) override;

 protected:
  // The window's initialisation, the first time it is shown: the layout of the standard
  // buttons and of the drive row, the blink flags and timer, the place on the screen.
  void OnInitDialog();
  void closeEvent(QCloseEvent* event) override;
  // Escape: as Done, so that nothing is left pending and the icon can open the window again.
  void reject() override;

 private:
  const CDriveTable& table_;
  MonitorState& state_;
  int startPage_;
  bool initialised_ = false;
  std::array<CPropertyPage*, SHEET_PAGE_SLOTS> pages_{};
  std::array<int, DRIVE_COUNT> slots_{};
  std::array<CDriveButton*, DRIVE_COUNT> driveButtons_{};
  std::array<QLabel*, DRIVE_COUNT> driveCaptions_{};
  QTabWidget* tabs_;
  QPushButton* done_;
  QPushButton* help_;
  QTimer blinkTimer_;
  int helpBottom_ = 0;
  QWidget* frames_ = nullptr;  // the layer the drive row's frames are drawn on
};

}  // namespace dv

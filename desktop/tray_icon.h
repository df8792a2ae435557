// CTrayIcon: the monitor's picture in the desktop's notification area. It shows the normal
// picture, swaps to the alarm picture and back on every blink once a failure is known, and hands
// every mouse action on the icon to the frame as the mouse message it stands for.
#pragma once

#include <QElapsedTimer>
#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace dv {

inline constexpr int TRAY_NORMAL_BITMAP = 151;
inline constexpr int TRAY_ALARM_BITMAP = 142;
inline constexpr const char* TRAY_TOOLTIP = "S.M.A.R.T. Info";
inline constexpr const char* TRAY_MENU_OPEN_TEXT = "&Open Drive Information";
inline constexpr const char* TRAY_MENU_CHECK_TEXT = "&Check Drives Now";
inline constexpr const char* TRAY_MENU_QUIT_TEXT = "&Quit Diskvigil";
inline constexpr int NOTIFICATION_AREA_CHECKS = 30;
inline constexpr int NOTIFICATION_AREA_CHECK_MS = 1000;
// After the user has been told, the looks go on at the pace of the polling tick.
inline constexpr int NOTIFICATION_AREA_LATE_CHECK_MS = 60000;

// The mouse messages the frame's OnTrayNotify tells apart.
inline constexpr unsigned WM_LBUTTONDOWN = 0x0201;
inline constexpr unsigned WM_LBUTTONDBLCLK = 0x0203;
inline constexpr unsigned WM_RBUTTONDOWN = 0x0204;
inline constexpr unsigned WM_RBUTTONDBLCLK = 0x0206;
inline constexpr unsigned WM_MBUTTONDOWN = 0x0207;

// Every row of the 16 × 16 mask: set bits (the most significant is the left-most pixel) are
// see-through, so columns 0, 14 and 15, drawn black in both pictures, do not show.
using TrayMask = std::array<uint8_t, 32>;
TrayMask SharedTrayMask();

// The 16 × 16 picture `bitmap` (":/bitmaps/NUMBER.png") with the pixels that `mask` marks made
// transparent; with `scale` 2 the same picture drawn at 32 × 32 for dense screens
// (NUMBER@2x.png), each mask bit standing for two columns. A null icon when the picture cannot be
// loaded.
QImage MaskedTrayPicture(int bitmap, const TrayMask& mask, int scale = 1);

// Qt reports a right click on the icon only as a context request. Two of them within the
// desktop's double-click interval count as a right double-click; the pair is then used up, so a
// third click starts a new pair. `lastMs` holds the time of an unpaired click, or a negative
// number when there is none.
bool IsSecondContextClick(int64_t& lastMs, int64_t nowMs, int intervalMs);

// What the icon's menu offers.
enum class TrayCommand {
  Open,      // the drive information window, as a left click opens it
  CheckNow,  // check every polled drive now
  Quit,      // the quit question
};

class CTrayIcon : public QObject {
  Q_OBJECT

 public:
  // Called with the mouse message of each action on the icon.
  using NotifyHandler = std::function<void(unsigned mouseMessage)>;
  // Called with each command chosen from the icon's menu.
  using CommandHandler = std::function<void(TrayCommand command)>;

  CTrayIcon();
  ~CTrayIcon() override;

  // Builds both pictures and shows the icon with the normal one; adds it once. When the desktop
  // has no notification area yet (at login the monitor may start before the panel), it looks
  // again once a second; if none has appeared after NOTIFICATION_AREA_CHECKS looks,
  // `noNotificationArea` runs, once, and the looks go on once a minute until one appears.
  void AddIcon(NotifyHandler handler, std::function<void()> noNotificationArea = {});
  // Where the commands of the icon's menu go; the menu is there from AddIcon on, and a right
  // click opens it (the notification area does, for a StatusNotifierItem).
  void SetCommandHandler(CommandHandler handler) { commandHandler_ = std::move(handler); }
  // Swaps between the normal and the alarm picture.
  void BlinkIcon();
  void RemoveIcon();

  // One action on the icon, as QSystemTrayIcon reports it, at `nowMs` on a monotonic clock.
  void OnActivated(QSystemTrayIcon::ActivationReason reason, int64_t nowMs);

  bool ShowsAlarm() const { return showsAlarm_; }
  bool Added() const { return tray_ != nullptr; }
  bool Visible() const;
  QString ToolTip() const;
  // The picture the icon shows now.
  QIcon CurrentIcon() const;
  // The icon's menu, one entry per TrayCommand in that order (with a line before Quit).
  QMenu& ContextMenu() { return menu_; }
  // Carries out `command` as if chosen from the menu (later, from the event loop: it may run a
  // window modally, and the menu or the notification area's request must be answered first).
  void Choose(TrayCommand command);
  // Looks for a notification area while none has been found.
  QTimer& AreaCheckTimer() { return areaCheck_; }

  const TrayMask maskBits;
  QIcon normalIcon;
  QIcon alarmIcon;

  // Whether the desktop has a notification area; replaceable where there is no desktop to ask.
  static std::function<bool()>& AvailabilityProbe();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // An action on the icon as it arrives: the time is taken now, what it does runs once the
  // notification area's request has been answered.
  void Activated(QSystemTrayIcon::ActivationReason reason);

 private:
  std::unique_ptr<QSystemTrayIcon> tray_;
  QMenu menu_;
  NotifyHandler handler_;
  CommandHandler commandHandler_;
  std::function<void()> noNotificationArea_;
  QTimer areaCheck_;
  int checksLeft_ = 0;
  bool showsAlarm_ = false;
  int64_t lastContextMs_ = -1;
  QElapsedTimer clock_;
};

}  // namespace dv

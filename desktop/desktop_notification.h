// CDesktopNotification: tells the desktop's notification service (org.freedesktop.Notifications
// on the session bus) about failed drives, so that a failure found while the user is away or the
// screen is locked stays in the desktop's notification centre. It is a failure sink beside the
// warning dialog: the monitor's notification rule decides when, this only tells. The
// notification is critical and never expires, names the failed drives by position and model,
// and its action opens the drive information window on the Status page of the first of them.
// Without a session bus or a notification service nothing happens beyond one line on stderr.
#pragma once

#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

#include "monitor/failure_sink.h"

class QDBusPendingCallWatcher;

namespace dv {

inline constexpr const char* NOTIFICATIONS_SERVICE = "org.freedesktop.Notifications";
inline constexpr const char* NOTIFICATIONS_PATH = "/org/freedesktop/Notifications";
inline constexpr const char* NOTIFICATIONS_INTERFACE = "org.freedesktop.Notifications";
// The action that a click on the notification (or its button) invokes.
inline constexpr const char* NOTIFICATION_ACTION = "default";
inline constexpr const char* NOTIFICATION_ACTION_LABEL = "Show Status";
// The installed desktop entry and icon name, without ".desktop".
inline constexpr const char* DESKTOP_ENTRY_NAME = "diskvigil";

// What one notification says.
struct NotificationText {
  QString summary;
  QString body;
};

// The summary and body for `notice`: each failed drive by position and model ("Drive 1 (ORRIN
// DL-2150A)"), and what to do. `markup`: the service shows the body as markup, so the models are
// escaped.
NotificationText FailureNotificationText(const FailureNotice& notice, bool markup);

// The first failed drive of `notice`; -1 when none has failed.
int FirstFailedDrive(const FailureNotice& notice);

class CDesktopNotification : public QObject, public FailureSink {
  Q_OBJECT

 public:
  // `bus`: the session bus (a test gives a bus of its own). `icon`: the picture sent with the
  // notification, for services that cannot find the program's icon by name.
  CDesktopNotification(QDBusConnection bus, QImage icon);
  ~CDesktopNotification() override;

  // Sends (or replaces, while the last one is still shown) the notification. Never waits.
  void Deliver(const FailureNotice& notice) override;

  // Called, from the event loop, when the user invokes the notification's action, with the first
  // failed drive of the notice it told. The notification is then closed.
  std::function<void(int drive)> onShowStatus;

  // The id of the notification on show; 0 when none is.
  uint shownId() const { return shownId_; }

  // The bus the monitor's notifications go to: the session bus, unless a test gives its own.
  static std::function<QDBusConnection()>& BusProvider();

 private slots:
  void OnActionInvoked(uint id, const QString& action);
  void OnClosed(uint id, uint reason);

 private:
  void Sent(QDBusPendingCallWatcher* call, int drive);

  QDBusConnection bus_;
  QImage icon_;
  uint shownId_ = 0;
  int shownDrive_ = -1;
  bool markup_ = true;
  bool toldUnavailable_ = false;
};

}  // namespace dv

// A D-Bus bus of a test's own (a dbus-daemon with a configuration that starts no services), and a
// notification service on it that records what it is asked, so that a test of the desktop
// notifications neither needs nor disturbs the desktop of whoever runs it.
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <mutex>
#include <vector>

#include "support/sim_fixture.h"

namespace dv::test {

class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  // A new connection to the bus under `name` (names are per process).
  QDBusConnection Connect(const QString& name);
  bool Running() const { return !address_.isEmpty(); }

 private:
  TempDir dir_;
  QProcess daemon_;
  QString address_;
  QStringList connections_;
};

// One Notify call as the service received it.
struct NotifyCall {
  QString appName;
  uint replacesId = 0;
  QString appIcon;
  QString summary;
  QString body;
  QStringList actions;
  QVariantMap hints;
  int expireTimeout = -1;
  uint id = 0;  // the id it was given
};

// org.freedesktop.Notifications at /org/freedesktop/Notifications on `bus`, taking the name.
class FakeNotificationService : public QDBusVirtualObject {
 public:
  explicit FakeNotificationService(QDBusConnection bus,
                                   QStringList capabilities = {"body", "actions"});
  ~FakeNotificationService() override;

  // What it has been asked so far (copies: the bus may call it from a thread of its own).
  std::vector<NotifyCall> Calls() const;
  std::vector<uint> Closed() const;  // the ids the monitor asked to close
  // Emits ActionInvoked, as a click on the notification's action does.
  void InvokeAction(uint id, const QString& action);
  // Emits NotificationClosed (reason 2: dismissed by the user).
  void Close(uint id);

  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 private:
  QDBusConnection bus_;
  QStringList capabilities_;
  mutable std::mutex mutex_;
  std::vector<NotifyCall> calls_;
  std::vector<uint> closed_;
  uint nextId_ = 1;
};

}  // namespace dv::test

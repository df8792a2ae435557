/*
 * Runs a private session bus daemon in a temporary directory and serves a fake desktop
 * notification service on it. PrivateBus writes a bus configuration, starts dbus-daemon and reads
 * the address it prints; Connect opens named connections to that address, which the destructor
 * closes before stopping the daemon. FakeNotificationService registers itself as the object and
 * service on one connection, answers capability, close and notify calls, records them under a
 * mutex and can emit the action and closed signals a real server would send.
 */
#include "support/private_bus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QFile>

namespace dv::test {

namespace {

constexpr const char* SERVICE = "org.freedesktop.Notifications";
constexpr const char* PATH = "/org/freedesktop/Notifications";
constexpr const char* INTERFACE = "org.freedesktop.Notifications";

}  // namespace

PrivateBus::PrivateBus() {
  const QString config = QString::fromStdString(dir_.File("bus.conf"));
  QFile file(config);
  // Each early return leaves address_ empty, so any later Connect gets a connection to no address.
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                            "Configuration 1.0//EN\" "
                            "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                            "<busconfig><type>session</type>"
                            "<listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                            "<policy context=\"default\">"
                            "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                            "</busconfig>\n")
                 .arg(QString::fromStdString(dir_.path()))
                 .toUtf8());
  file.close();
  daemon_.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                 QStringLiteral("--print-address")});
  if (!daemon_.waitForStarted(5000)) return;
  // The daemon prints its address as its first line; this waits up to 5 s per read until a whole
  // line is buffered.
  while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
  }
  address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
  // Every name handed to Connect is disconnected here, before the daemon is terminated and given
  // up to 5 s to exit.
  for (const QString& name : connections_) QDBusConnection::disconnectFromBus(name);
  daemon_.terminate();
  daemon_.waitForFinished(5000);
}

QDBusConnection PrivateBus::Connect(const QString& name) {
  connections_ << name;
  return QDBusConnection::connectToBus(address_, name);
}

FakeNotificationService::FakeNotificationService(QDBusConnection bus, QStringList capabilities)
    : bus_(std::move(bus)), capabilities_(std::move(capabilities)) {
  bus_.registerVirtualObject(QString::fromLatin1(PATH), this);
  bus_.registerService(QString::fromLatin1(SERVICE));
}

FakeNotificationService::~FakeNotificationService() {
  bus_.unregisterService(QString::fromLatin1(SERVICE));
  bus_.unregisterObject(QString::fromLatin1(PATH));
}

void FakeNotificationService::InvokeAction(uint id, const QString& action) {
  QDBusMessage signal = QDBusMessage::createSignal(
      QString::fromLatin1(PATH), QString::fromLatin1(INTERFACE), QStringLiteral("ActionInvoked"));
  signal << id << action;
  bus_.send(signal);
}

void FakeNotificationService::Close(uint id) {
  QDBusMessage signal =
      QDBusMessage::createSignal(QString::fromLatin1(PATH), QString::fromLatin1(INTERFACE),
                                 QStringLiteral("NotificationClosed"));
  // The closed signal carries the id followed by a reason code.
  signal << id << 2u;
  bus_.send(signal);
}

// Returns a copy taken under the lock, so a caller never sees the vector while handleMessage is
// appending to it.
std::vector<NotifyCall> FakeNotificationService::Calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

std::vector<uint> FakeNotificationService::Closed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

QString FakeNotificationService::introspect(const QString&) const {
  return {};
}

// Returning false for another interface or an unknown member leaves the message to the
// connection's default handling.
bool FakeNotificationService::handleMessage(const QDBusMessage& message,
                                            const QDBusConnection& connection) {
  if (message.interface() != QLatin1String(INTERFACE)) return false;
  if (message.member() == QLatin1String("GetCapabilities")) {
    // Capabilities are fixed at construction, so this reply needs no lock.
    connection.send(message.createReply(QVariant(capabilities_)));
    return true;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (message.member() == QLatin1String("CloseNotification")) {
    closed_.push_back(message.arguments().value(0).toUInt());
    connection.send(message.createReply());
    return true;
  }
  if (message.member() != QLatin1String("Notify")) return false;
  const QList<QVariant> in = message.arguments();
  // Notify must carry exactly eight arguments; any other count gets an InvalidArgs error reply
  // instead of being recorded.
  if (in.size() != 8) {
    connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("8 args")));
    return true;
  }
  NotifyCall call;
  call.appName = in[0].toString();
  call.replacesId = in[1].toUInt();
  call.appIcon = in[2].toString();
  call.summary = in[3].toString();
  call.body = in[4].toString();
  call.actions = in[5].toStringList();
  // The hints argument arrives as a D-Bus map and is streamed out of its QDBusArgument wrapper.
  qvariant_cast<QDBusArgument>(in[6]) >> call.hints;
  call.expireTimeout = in[7].toInt();
  // A nonzero replacesId is reused as the id; otherwise ids come from the counter, so fresh
  // notifications get increasing ids.
  call.id = call.replacesId ? call.replacesId : nextId_++;
  calls_.push_back(call);
  connection.send(message.createReply(QVariant(call.id)));
  return true;
}

}  // namespace dv::test

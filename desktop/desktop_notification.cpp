#include "desktop/desktop_notification.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

#include <iostream>

namespace dv {

namespace {

// The notification hint "urgency": 2 is critical, which services keep on screen until dismissed.
constexpr unsigned char URGENCY_CRITICAL = 2;
// expire_timeout 0: the notification never expires by itself.
constexpr int NEVER_EXPIRES = 0;

// The "image-data" hint: (width, height, rowstride, has alpha, bits per sample, channels, data).
QDBusArgument ImageData(const QImage& icon) {
  const QImage rgba = icon.convertToFormat(QImage::Format_RGBA8888);
  QDBusArgument argument;
  argument.beginStructure();
  argument << rgba.width() << rgba.height() << static_cast<int>(rgba.bytesPerLine()) << true << 8
           << 4
           << QByteArray(reinterpret_cast<const char*>(rgba.constBits()),
                         static_cast<int>(rgba.sizeInBytes()));
  argument.endStructure();
  return argument;
}

}  // namespace

int FirstFailedDrive(const FailureNotice& notice) {
  for (int index = 0; index < DRIVE_COUNT; ++index)
    if (notice.driveFailed[std::size_t(index)]) return index;
  return -1;
}

NotificationText FailureNotificationText(const FailureNotice& notice, bool markup) {
  QStringList drives;
  for (int index = 0; index < DRIVE_COUNT; ++index) {
    if (!notice.driveFailed[std::size_t(index)]) continue;
    QString model = QString::fromStdString(notice.models[std::size_t(index)]);
    if (markup) model = model.toHtmlEscaped();
    drives << (model.isEmpty() ? QStringLiteral("Drive %1").arg(index)
                               : QStringLiteral("Drive %1 (%2)").arg(index).arg(model));
  }
  const bool several = drives.size() > 1;
  NotificationText text;
  text.summary =
      several ? QStringLiteral("Drives are failing") : QStringLiteral("A drive is failing");
  text.body = drives.join(QStringLiteral(", ")) +
              (several ? QStringLiteral(" have reported a negative S.M.A.R.T. health status. "
                                        "Back up their data now and replace them.")
                       : QStringLiteral(" has reported a negative S.M.A.R.T. health status. "
                                        "Back up its data now and replace it."));
  return text;
}

std::function<QDBusConnection()>& CDesktopNotification::BusProvider() {
  static std::function<QDBusConnection()> provider = [] { return QDBusConnection::sessionBus(); };
  return provider;
}

CDesktopNotification::CDesktopNotification(QDBusConnection bus, QImage icon)
    : bus_(std::move(bus)), icon_(std::move(icon)) {
  if (!bus_.isConnected()) return;
  const QString service = QString::fromLatin1(NOTIFICATIONS_SERVICE);
  const QString path = QString::fromLatin1(NOTIFICATIONS_PATH);
  const QString interface = QString::fromLatin1(NOTIFICATIONS_INTERFACE);
  // The signals of whichever service owns the name, also one that starts after the monitor.
  bus_.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
               SLOT(OnActionInvoked(uint, QString)));
  bus_.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
               SLOT(OnClosed(uint, uint)));
  // Whether the body may carry markup; until the service answers, names are escaped, which the
  // common services (all of which take markup) show as written.
  QDBusMessage ask =
      QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
  auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(ask), this);
  connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
    QDBusPendingReply<QStringList> reply = *call;
    if (!reply.isError()) markup_ = reply.value().contains(QStringLiteral("body-markup"));
    call->deleteLater();
  });
}

CDesktopNotification::~CDesktopNotification() = default;

void CDesktopNotification::Deliver(const FailureNotice& notice) {
  if (!bus_.isConnected()) {
    if (!toldUnavailable_)
      std::cerr << "diskvigil: no session bus, so failures are not sent to the desktop's "
                   "notifications; the warning dialog still shows them\n";
    toldUnavailable_ = true;
    return;
  }
  const NotificationText text = FailureNotificationText(notice, markup_);
  QVariantMap hints;
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue(URGENCY_CRITICAL));
  hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(DESKTOP_ENTRY_NAME));
  hints.insert(QStringLiteral("category"), QStringLiteral("device.error"));
  if (!icon_.isNull())
    hints.insert(QStringLiteral("image-data"), QVariant::fromValue(ImageData(icon_)));
  const QStringList actions = {QString::fromLatin1(NOTIFICATION_ACTION),
                               QString::fromLatin1(NOTIFICATION_ACTION_LABEL)};
  QDBusMessage notify = QDBusMessage::createMethodCall(
      QString::fromLatin1(NOTIFICATIONS_SERVICE), QString::fromLatin1(NOTIFICATIONS_PATH),
      QString::fromLatin1(NOTIFICATIONS_INTERFACE), QStringLiteral("Notify"));
  // One notification at a time: a later warning replaces the one still shown, and names every
  // drive failed so far, as the dialog does.
  notify << QStringLiteral("Diskvigil") << shownId_ << QString::fromLatin1(DESKTOP_ENTRY_NAME)
         << text.summary << text.body << actions << hints << NEVER_EXPIRES;
  auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(notify), this);
  const int drive = FirstFailedDrive(notice);
  connect(call, &QDBusPendingCallWatcher::finished, this,
          [this, drive](QDBusPendingCallWatcher* call) { Sent(call, drive); });
}

void CDesktopNotification::Sent(QDBusPendingCallWatcher* call, int drive) {
  QDBusPendingReply<uint> reply = *call;
  call->deleteLater();
  if (reply.isError()) {
    if (!toldUnavailable_)
      std::cerr << "diskvigil: the desktop's notification service did not take the failure ("
                << reply.error().message().toStdString()
                << "); the warning dialog still shows it\n";
    toldUnavailable_ = true;
    return;
  }
  shownId_ = reply.value();
  shownDrive_ = drive;
}

void CDesktopNotification::OnActionInvoked(uint id, const QString& action) {
  if (id == 0 || id != shownId_ || action != QLatin1String(NOTIFICATION_ACTION)) return;
  // Acted on: it has done its work, also on a service that would keep it on show.
  QDBusMessage close = QDBusMessage::createMethodCall(
      QString::fromLatin1(NOTIFICATIONS_SERVICE), QString::fromLatin1(NOTIFICATIONS_PATH),
      QString::fromLatin1(NOTIFICATIONS_INTERFACE), QStringLiteral("CloseNotification"));
  close << id;
  bus_.asyncCall(close);
  shownId_ = 0;
  // Later: the window runs modally, and the bus's message must be let go first.
  const int drive = shownDrive_;
  QTimer::singleShot(0, this, [this, drive] {
    if (onShowStatus) onShowStatus(drive);
  });
}

void CDesktopNotification::OnClosed(uint id, uint reason) {
  (void)reason;
  if (id == shownId_) shownId_ = 0;
}

}  // namespace dv

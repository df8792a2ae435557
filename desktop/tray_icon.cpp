#include "desktop/tray_icon.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <QTimer>
#include <climits>

#include "ui/picture_resource.h"

#include <utility>

namespace dv {

TrayMask SharedTrayMask() {
  TrayMask mask{};
  for (std::size_t row = 0; row < 16; ++row) {
    mask[2 * row] = 0x80;
    mask[2 * row + 1] = 0x03;
  }
  return mask;
}

QImage MaskedTrayPicture(int bitmap, const TrayMask& mask, int scale) {
  const QString path = scale > 1 ? QStringLiteral(":/bitmaps/%1@2x.png").arg(bitmap)
                                 : QStringLiteral(":/bitmaps/%1.png").arg(bitmap);
  QImage picture = ReadPng(path);
  if (picture.isNull()) return {};
  picture = picture.convertToFormat(QImage::Format_ARGB32);
  const int rows = std::min(picture.height(), 16 * scale);
  const int columns = std::min(picture.width(), 16 * scale);
  for (int row = 0; row < rows; ++row) {
    auto* pixels = reinterpret_cast<QRgb*>(picture.scanLine(row));
    const std::size_t maskRow = static_cast<std::size_t>(row / scale);
    for (int column = 0; column < columns; ++column) {
      const int maskColumn = column / scale;
      const uint8_t byte = mask[2 * maskRow + static_cast<std::size_t>(maskColumn / 8)];
      if (byte & (0x80 >> (maskColumn % 8))) pixels[column] = 0;
    }
  }
  return picture;
}

bool IsSecondContextClick(int64_t& lastMs, int64_t nowMs, int intervalMs) {
  if (lastMs >= 0 && nowMs - lastMs <= intervalMs) {
    lastMs = -1;
    return true;
  }
  lastMs = nowMs;
  return false;
}

namespace {

// The picture at its two sizes: the notification area takes the one that suits its icon size and
// the screen's density (a panel at scale 2 shows the large one, sharp).
QIcon BuildIconFromBitmap(int bitmap, const TrayMask& mask) {
  const QImage picture = MaskedTrayPicture(bitmap, mask);
  if (picture.isNull()) return {};
  QIcon icon(QPixmap::fromImage(picture));
  const QImage large = MaskedTrayPicture(bitmap, mask, 2);
  if (!large.isNull()) icon.addPixmap(QPixmap::fromImage(large));
  return icon;
}

}  // namespace

std::function<bool()>& CTrayIcon::AvailabilityProbe() {
  static std::function<bool()> probe = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
  return probe;
}

CTrayIcon::CTrayIcon() : maskBits(SharedTrayMask()) {
  QAction* open = menu_.addAction(QString::fromLatin1(TRAY_MENU_OPEN_TEXT));
  // What a left click does, marked as the menu's default.
  menu_.setDefaultAction(open);
  menu_.addAction(QString::fromLatin1(TRAY_MENU_CHECK_TEXT));
  menu_.addSeparator();
  menu_.addAction(QString::fromLatin1(TRAY_MENU_QUIT_TEXT));
  const QList<QAction*> entries = menu_.actions();
  const TrayCommand commands[] = {TrayCommand::Open, TrayCommand::CheckNow, TrayCommand::Quit};
  int next = 0;
  for (QAction* entry : entries) {
    if (entry->isSeparator()) continue;
    const TrayCommand command = commands[next++];
    connect(entry, &QAction::triggered, this, [this, command] { Choose(command); });
  }
}

void CTrayIcon::Choose(TrayCommand command) {
  QTimer::singleShot(0, this, [this, command] {
    if (commandHandler_) commandHandler_(command);
  });
}

CTrayIcon::~CTrayIcon() = default;

void CTrayIcon::AddIcon(NotifyHandler handler, std::function<void()> noNotificationArea) {
  handler_ = std::move(handler);
  if (tray_) return;
  normalIcon = BuildIconFromBitmap(TRAY_NORMAL_BITMAP, maskBits);
  alarmIcon = BuildIconFromBitmap(TRAY_ALARM_BITMAP, maskBits);
  tray_ = std::make_unique<QSystemTrayIcon>(normalIcon);
  showsAlarm_ = false;
  tray_->setToolTip(QString::fromLatin1(TRAY_TOOLTIP));
  tray_->setContextMenu(&menu_);
  menu_.installEventFilter(this);
  // Presses are watched only while the menu is open.
  connect(&menu_, &QMenu::aboutToShow, this, [this] { qApp->installEventFilter(this); });
  connect(&menu_, &QMenu::aboutToHide, this, [this] { qApp->removeEventFilter(this); });
  // The time is taken when the click arrives; what it does runs once the notification area's
  // request has been answered, since it may run a window modally for as long as the user keeps
  // it open.
  connect(tray_.get(), &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) { Activated(reason); });
  tray_->show();
  if (AvailabilityProbe()()) return;
  noNotificationArea_ = std::move(noNotificationArea);
  checksLeft_ = NOTIFICATION_AREA_CHECKS;
  areaCheck_.setInterval(NOTIFICATION_AREA_CHECK_MS);
  connect(&areaCheck_, &QTimer::timeout, this, [this] {
    if (AvailabilityProbe()()) {
      areaCheck_.stop();
      // Shown again, so that the icon registers with the notification area that has appeared.
      if (tray_->isVisible()) {
        tray_->hide();
        tray_->show();
      }
      return;
    }
    if (checksLeft_ == 0 || --checksLeft_ > 0) return;
    // Told once; a panel started later (or restarted) still gets the icon.
    areaCheck_.setInterval(NOTIFICATION_AREA_LATE_CHECK_MS);
    if (noNotificationArea_) std::exchange(noNotificationArea_, nullptr)();
  });
  areaCheck_.start();
}

void CTrayIcon::Activated(QSystemTrayIcon::ActivationReason reason) {
  if (!clock_.isValid()) clock_.start();
  const int64_t now = clock_.elapsed();
  QTimer::singleShot(0, this, [this, reason, now] { OnActivated(reason, now); });
}

void CTrayIcon::BlinkIcon() {
  showsAlarm_ = !showsAlarm_;
  if (tray_) tray_->setIcon(CurrentIcon());
}

void CTrayIcon::RemoveIcon() {
  if (tray_) tray_->hide();
}

void CTrayIcon::OnActivated(QSystemTrayIcon::ActivationReason reason, int64_t nowMs) {
  unsigned message = 0;
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      message = WM_LBUTTONDOWN;
      break;
    case QSystemTrayIcon::DoubleClick:
      message = WM_LBUTTONDBLCLK;
      break;
    case QSystemTrayIcon::Context:
      message = IsSecondContextClick(lastContextMs_, nowMs, QApplication::doubleClickInterval())
                    ? WM_RBUTTONDBLCLK
                    : WM_RBUTTONDOWN;
      // The first click of the pair opened the menu: the double-click means the Credits.
      if (message == WM_RBUTTONDBLCLK) menu_.hide();
      break;
    case QSystemTrayIcon::MiddleClick:
      message = WM_MBUTTONDOWN;
      break;
    case QSystemTrayIcon::Unknown:
      return;
  }
  if (handler_) handler_(message);
}

// Where the notification area is drawn by the program (XEmbed), Qt opens the menu at the pointer,
// on top of the icon: the second click of a right double-click would then choose the entry under
// the pointer instead of opening the Credits. The menu is moved off the icon, below it (or above
// it at the bottom of the screen), so that the second click lands on the icon.
bool CTrayIcon::eventFilter(QObject* watched, QEvent* event) {
  // While the menu is open, a press outside it only closes it. A right press on the icon, the
  // second click of a right double-click, still reaches the frame as one.
  if (event->type() == QEvent::MouseButtonPress && menu_.isVisible() && tray_ &&
      qobject_cast<QWindow*>(watched)) {
    const auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() == Qt::RightButton &&
        tray_->geometry().contains(press->globalPosition().toPoint())) {
      menu_.hide();
      Activated(QSystemTrayIcon::Context);
      return true;
    }
  }
  if (watched == &menu_ && event->type() == QEvent::Show && tray_) {
    const QRect icon = tray_->geometry();
    const QRect menu = menu_.geometry();
    if (icon.isValid() && menu.intersects(icon)) {
      const QScreen* screen = menu_.screen();
      const int bottom = screen ? screen->availableGeometry().bottom() : INT_MAX;
      const bool below = icon.bottom() + 1 + menu.height() - 1 <= bottom;
      menu_.move(menu.x(), below ? icon.bottom() + 1 : icon.top() - menu.height());
    }
  }
  return QObject::eventFilter(watched, event);
}

bool CTrayIcon::Visible() const {
  return tray_ && tray_->isVisible();
}

QString CTrayIcon::ToolTip() const {
  return tray_ ? tray_->toolTip() : QString();
}

QIcon CTrayIcon::CurrentIcon() const {
  return showsAlarm_ ? alarmIcon : normalIcon;
}

}  // namespace dv

// The yardstick of bench/tray-idle: a bare Qt tray program, a QSystemTrayIcon with an icon and
// nothing else. With --blink it swaps between two pictures every 250 ms, as the monitor's icon
// does once a failure is known.
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QPixmap normal(16, 16), alarm(16, 16);
  normal.fill(Qt::yellow);
  alarm.fill(Qt::red);
  const QIcon icons[] = {QIcon(normal), QIcon(alarm)};
  QSystemTrayIcon tray(icons[0]);
  tray.show();
  QTimer blink;
  int shown = 0;
  QObject::connect(&blink, &QTimer::timeout, [&] {
    shown = 1 - shown;
    tray.setIcon(icons[shown]);
  });
  if (argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--blink")) blink.start(250);
  return QApplication::exec();
}

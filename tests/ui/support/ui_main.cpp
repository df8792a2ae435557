// The widget tests run inside one QApplication on Qt's offscreen platform. It is made when the
// tests start, not when they are only listed, so that listing them needs no display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>

#include <memory>

#include "desktop/tray_icon.h"

namespace {

class QtApplicationEnvironment : public ::testing::Environment {
 public:
  QtApplicationEnvironment(int& argc, char** argv) : argc_(argc), argv_(argv) {}

  void SetUp() override {
    // No test reaches the desktop of whoever runs the tests: a failure found in a test sends no
    // notification there. Tests of the notifications bring a bus of their own.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/diskvigil-tests-use-their-own-bus");
    app_ = std::make_unique<QApplication>(argc_, argv_);
    // As in the monitor, which lives on with no window open.
    QApplication::setQuitOnLastWindowClosed(false);
    // The offscreen platform has no notification area; the monitor would say so in a box at
    // every start. Tests of that case say so themselves.
    dv::CTrayIcon::AvailabilityProbe() = [] { return true; };
    // Measurements that depend on a font use this one, loaded by file so that they do not depend
    // on what fontconfig prefers.
    ASSERT_GE(QFontDatabase::addApplicationFont(
                  QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")),
              0);
  }
  void TearDown() override { app_.reset(); }

 private:
  int& argc_;
  char** argv_;
  std::unique_ptr<QApplication> app_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment(argc, argv));
  return RUN_ALL_TESTS();
}

// The application object inside this process: a bay with nothing to monitor says why and ends
// with no frame; a bay with drives runs until the quit question is answered OK.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "desktop/testing_app.h"
#include "engine/startup_messages.h"
#include "settings/settings_store.h"
#include "support/dialog_answerer.h"
#include "support/modal_answerer.h"
#include "support/sim_fixture.h"

namespace dv {
namespace {

CommandLine Options(const test::TempDir& dir, const std::string& bay) {
  std::ofstream(dir.File("bay.json")) << bay;
  CommandLine options;
  options.simulate = dir.File("bay.json");
  options.stateDir = dir.File("state");
  return options;
}

TEST(TestingApp, NothingToMonitorShowsTheProbesMessageAndEndsWithNoFrame) {
  const struct {
    const char* bay;
    const char* message;
  } cases[] = {
      {R"({"platform": 2, "drives": []})", MESSAGE_NO_DRIVE_HANDLE},
      {R"({"platform": 1, "smartvsd": false})", MESSAGE_NO_DRIVER},
      {R"({"drives": [{"index": 0, "identify": {"model": "M", "cylinders": 100}}]})",
       MESSAGE_NO_SMART_DRIVES},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    CTestingApp app(Options(dir, c.bay), {}, {});
    test::ModalAnswerer answerer({QMessageBox::Ok});
    EXPECT_EQ(app.Run(), 0) << c.message;
    ASSERT_EQ(answerer.seen.size(), 1u) << c.message;
    EXPECT_EQ(answerer.seen[0].text, QString::fromLatin1(c.message));
    EXPECT_EQ(answerer.seen[0].title, "Diskvigil");
    EXPECT_EQ(answerer.seen[0].buttons, QStringList{"OK"});
    EXPECT_FALSE(answerer.seen[0].hasOwner);
    EXPECT_EQ(app.mainFrame(), nullptr) << c.message << ": no frame, so no timer and no icon";
    for (QWindow* window : QGuiApplication::topLevelWindows())
      EXPECT_FALSE(window->isVisible()) << c.message;
  }
}

TEST(TestingApp, OnRealDrivesTheBoxTellsBelowTheMessageWhyEachPositionTriedFailed) {
  const struct {
    std::vector<std::string> drives;
    const char* message;
    const char* reasons;
  } cases[] = {
      // The first position cannot be opened: nothing else is tried.
      {{"/dev/dv-no-such-disk", "/dev/null"},
       MESSAGE_NO_DRIVE_HANDLE,
       "\n\n/dev/dv-no-such-disk: no such device"},
      // Both open, neither takes a health query: one line each, in position order.
      {{"/dev/null", "", "/dev/zero"},
       MESSAGE_NO_SMART_DRIVES,
       "\n\n/dev/null: not an ATA device: it takes no SCSI/ATA pass-through requests"
       "\n/dev/zero: not an ATA device: it takes no SCSI/ATA pass-through requests"},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    CommandLine options;
    options.drives = c.drives;
    options.stateDir = dir.File("state");
    CTestingApp app(options, {}, {});
    test::ModalAnswerer answerer({QMessageBox::Ok});
    EXPECT_EQ(app.Run(), 0) << c.message;
    ASSERT_EQ(answerer.seen.size(), 1u) << c.message;
    EXPECT_EQ(answerer.seen[0].text,
              QString::fromLatin1(c.message) + QString::fromLatin1(c.reasons));
    EXPECT_EQ(app.mainFrame(), nullptr);
  }
}

TEST(TestingApp, RunsUntilTheQuitQuestionIsAnsweredOk) {
  test::TempDir dir;
  CTestingApp app(Options(dir, R"({"drives": [{"index": 0, "identify": {"model": "M",
                                   "cylinders": 100}, "smart": {}}]})"),
                  {}, {});
  test::ModalAnswerer answerer({QMessageBox::Cancel, QMessageBox::Ok});
  test::DialogAnswerer startupDialogs([](QDialog* shown) { shown->done(1); });
  // The sheet's close box asks for the question (and the closing window wakes the 250 ms tick);
  // after Cancel the user closes it once more.
  auto requestQuit = [&app] {
    app.state.quitRequested = 1;
    app.mainFrame()->loop().UpdateBlinkTicking();
  };
  QTimer::singleShot(0, requestQuit);
  bool monitoringAfterCancel = false;
  answerer.afterAnswer = [&](std::size_t answered) {
    if (answered != 1) return;
    CMainFrame* frame = app.mainFrame();
    monitoringAfterCancel = frame->pollTimer().isActive() && !frame->loop().ended();
    QTimer::singleShot(300, requestQuit);
  };
  QTimer::singleShot(15000, [] { QCoreApplication::exit(99); });  // a hung run fails, not hangs

  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(answerer.seen.size(), 2u);
  EXPECT_TRUE(monitoringAfterCancel);
  ASSERT_NE(app.mainFrame(), nullptr);
  EXPECT_TRUE(app.mainFrame()->loop().ended());
}

TEST(TestingApp, ABayFileItRefusesEndsTheRunWithExitCodeTwo) {
  test::TempDir dir;
  CTestingApp app(Options(dir, R"({"drives": [{"index": 9}]})"), {}, {});
  EXPECT_EQ(app.Run(), 2);
  EXPECT_EQ(app.mainFrame(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir.File("state"))) << "nothing written";
}

// A state directory the monitor may not use stops nothing: the drives are probed and watched, and
// the user is told once, in a box, that settings and histories are not saved, and why. A later
// write that is lost goes to stderr without a second box.
TEST(TestingApp, TellsOnceWhatCannotBeSavedAndWatchesAllTheSame) {
  test::TempDir dir;
  CommandLine options = Options(dir, R"({"drives": [{"index": 0, "identify": {"model": "M",
                                         "cylinders": 100}, "smart": {}}]})");
  ASSERT_EQ(mkdir(options.stateDir.c_str(), 0700), 0);
  ASSERT_EQ(chmod(options.stateDir.c_str(), 0777), 0);
  CTestingApp app(options, {}, {});
  test::ModalAnswerer answerer({QMessageBox::Ok, QMessageBox::Ok});
  test::DialogAnswerer startupDialogs([](QDialog* shown) { shown->done(1); });
  // Once the monitor runs, a setting is changed (and lost too), then the user quits.
  bool monitoring = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    CMainFrame* frame = app.mainFrame();
    if (monitoring || !frame || !frame->pollTimer().isActive()) return;
    monitoring = true;
    app.session()->settings().WriteValue(ConfigKey, "Hours", "2");
    QTimer::singleShot(200, [&app] {
      app.state.quitRequested = 1;
      app.mainFrame()->loop().UpdateBlinkTicking();
    });
  });
  watch.start(50);
  QTimer::singleShot(15000, [] { QCoreApplication::exit(99); });  // a hung run fails, not hangs

  EXPECT_EQ(app.Run(), 0);
  ASSERT_EQ(answerer.seen.size(), 2u) << "the trouble, then the quit question: one box each";
  EXPECT_EQ(answerer.seen[0].title, "Diskvigil");
  EXPECT_TRUE(answerer.seen[0].text.contains("cannot save its settings"))
      << answerer.seen[0].text.toStdString();
  EXPECT_TRUE(
      answerer.seen[0].text.contains(QString::fromStdString("chmod go-w " + options.stateDir)))
      << answerer.seen[0].text.toStdString();
  EXPECT_EQ(answerer.seen[0].icon, QMessageBox::Warning);
  EXPECT_TRUE(monitoring) << "the drives are watched all the same";
  EXPECT_TRUE(std::filesystem::is_empty(options.stateDir)) << "nothing written there";
}

}  // namespace
}  // namespace dv

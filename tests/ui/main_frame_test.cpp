// The hidden frame on a simulated bay: its timers, and the quit question as the user sees it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>

#include <fstream>

#include "desktop/main_frame.h"
#include "support/dialog_answerer.h"
#include "support/modal_answerer.h"
#include "support/sim_fixture.h"

namespace dv {
namespace {

// Builds a bay file with one simulated drive, opens an engine session on it with a state directory
// of its own, runs the start-up probe and builds the frame on that session and a fresh state.
// Every member is constructed before the constructor body runs, so the dialog answerer already
// exists when the frame is made. Members are destroyed in reverse order, so the frame goes before
// the state and session it was given.
struct FrameRig {
  FrameRig() {
    // The temporary stream is closed at the end of this statement, so the whole file is written
    // before the session reads it.
    std::ofstream(dir.File("bay.json"))
        << R"({"drives": [{"index": 0, "identify": {"model": "M", "cylinders": 100},
                           "smart": {}}]})";
    CommandLine options;
    options.simulate = dir.File("bay.json");
    options.stateDir = dir.File("state");
    std::string error;
    session = EngineSession::Open(options, {}, error);
    EXPECT_TRUE(session) << error;
    session->RunStartupProbe(nullptr);
    frame = std::make_unique<CMainFrame>(*session, state, std::string());
  }
  test::TempDir dir;
  std::unique_ptr<EngineSession> session;
  MonitorState state;
  std::unique_ptr<CMainFrame> frame;
  // The disclaimer and the splash of the start-up, closed as soon as they show.
  test::DialogAnswerer startupDialogs{[](QDialog* shown) { shown->done(1); }};
};

// Before and after OnCreate the 250 ms blink timer is stopped, though its interval is already set.
// Only the one-minute poll timer runs, and no top-level window is shown.
TEST(MainFrame, IdleOnlyTheMinuteTimerRunsAndNothingShows) {
  FrameRig rig;
  EXPECT_FALSE(rig.frame->blinkTimer().isActive());
  EXPECT_EQ(rig.frame->OnCreate(), 0);
  EXPECT_FALSE(rig.frame->blinkTimer().isActive()) << "nothing blinks, no question is due";
  EXPECT_EQ(rig.frame->blinkTimer().interval(), 250);
  EXPECT_TRUE(rig.frame->pollTimer().isActive());
  EXPECT_EQ(rig.frame->pollTimer().interval(), 60000);
  EXPECT_EQ(rig.frame->pollTimer().timerType(), Qt::PreciseTimer);
  for (QWindow* window : QGuiApplication::topLevelWindows())
    EXPECT_FALSE(window->isVisible()) << window->title().toStdString();
}

TEST(MainFrame, QuitQuestionOnTheNextBlinkTickCancelThenOk) {
  FrameRig rig;
  rig.frame->OnCreate();
  int ended = 0;
  QObject::connect(rig.frame.get(), &CMainFrame::ended, [&ended] { ++ended; });
  // Boxes are answered in queue order, Cancel first and then OK, and each box shown is recorded in
  // seen.
  test::ModalAnswerer answerer({QMessageBox::Cancel, QMessageBox::Ok});

  // Sets the request flags directly. The question is asked on a later blink tick, not within
  // UpdateBlinkTicking, which is why the test waits for it.
  rig.state.quitRequested = 1;
  rig.state.sheetOpenCount = 1;
  rig.frame->loop().UpdateBlinkTicking();  // as the closing window does
  ASSERT_TRUE(test::WaitUntil([&] { return answerer.seen.size() == 1; }, 3000))
      << "the 250 ms timer asks the question";
  const test::SeenBox& box = answerer.seen[0];
  EXPECT_EQ(box.text,
            "If you choose to exit this application your S.M.A.R.T. capable drives will no longer "
            "be monitored.");
  EXPECT_EQ(box.title, "Quit Diskvigil");
  QStringList buttons = box.buttons;
  buttons.sort();
  EXPECT_EQ(buttons, (QStringList{"Cancel", "OK"}));
  EXPECT_TRUE(box.applicationModal);
  EXPECT_FALSE(box.hasOwner) << "the frame has no window to own it";

  // After Cancel the open count drops back to 0, the blink timer stops and monitoring goes on.
  ASSERT_TRUE(test::WaitUntil([&] { return rig.state.sheetOpenCount == 0; }, 3000));
  EXPECT_FALSE(rig.frame->blinkTimer().isActive()) << "nothing more for the quick tick to do";
  EXPECT_TRUE(rig.frame->pollTimer().isActive()) << "Cancel keeps monitoring";
  EXPECT_EQ(ended, 0);
  // The condition is never true, so this only waits 600 ms, long enough for two blink ticks, to
  // show the question is not asked again.
  test::WaitUntil([] { return false; }, 600);
  EXPECT_EQ(answerer.seen.size(), 1u) << "asked once per close request";

  // This time the second queued answer, OK, is given. It emits ended once and stops both timers.
  rig.state.quitRequested = 1;
  rig.frame->loop().UpdateBlinkTicking();
  ASSERT_TRUE(test::WaitUntil([&] { return ended == 1; }, 3000));
  EXPECT_EQ(answerer.seen.size(), 2u);
  EXPECT_FALSE(rig.frame->blinkTimer().isActive());
  EXPECT_FALSE(rig.frame->pollTimer().isActive());
}

}  // namespace
}  // namespace dv

// The failure as a desktop notification: what it says and asks of the notification service, that
// it follows the same rule as the warning dialog and goes out before the dialog blocks, that its
// action opens the window on the failed drive's Status page, and that nothing breaks without a
// service. On a bus of the test's own, with a service that records what it is sent.
#include <gtest/gtest.h>

#include <QDBusArgument>

#include "desktop/desktop_notification.h"
#include "desktop/main_frame.h"
#include "support/bay_session.h"
#include "support/dialog_answerer.h"
#include "support/modal_answerer.h"
#include "support/private_bus.h"
#include "ui/info_sheet_globals.h"
#include "ui/ps_diskvigil.h"

namespace dv {
namespace {

// Builds a notice from per-drive failure flags and the model shown for each drive.
FailureNotice Notice(std::array<int32_t, DRIVE_COUNT> failed,
                     std::array<std::string, DRIVE_COUNT> models) {
  FailureNotice notice;
  notice.driveFailed = failed;
  notice.models = models;
  return notice;
}

// Failed drives are named in index order, joined by commas, with the model in brackets only where
// one is known. One drive takes the singular wording and more the plural. A service that takes
// markup gets <, > and & escaped in the model.
TEST(NotificationText, NamesEachFailedDriveByPositionAndModel) {
  struct Case {
    const char* what;
    FailureNotice notice;
    bool markup;
    const char* summary;
    const char* body;
  };
  const Case cases[] = {
      {"one drive", Notice({0, 1, 0, 0}, {"", "ORRIN DL-2150A", "", ""}), true,
       "A drive is failing",
       "Drive 1 (ORRIN DL-2150A) has reported a negative S.M.A.R.T. health status. Back up its "
       "data now and replace it."},
      {"two drives, one without a model", Notice({1, 0, 1, 0}, {"HALCYON <X&Y>", "", "", ""}), true,
       "Drives are failing",
       "Drive 0 (HALCYON &lt;X&amp;Y&gt;), Drive 2 have reported a negative S.M.A.R.T. health "
       "status. Back up their data now and replace them."},
      {"a service without markup gets the model as it is",
       Notice({1, 0, 0, 0}, {"HALCYON <X&Y>", "", "", ""}), false, "A drive is failing",
       "Drive 0 (HALCYON <X&Y>) has reported a negative S.M.A.R.T. health status. Back up its "
       "data now and replace it."},
  };
  for (const Case& c : cases) {
    const NotificationText text = FailureNotificationText(c.notice, c.markup);
    EXPECT_EQ(text.summary, c.summary) << c.what;
    EXPECT_EQ(text.body, c.body) << c.what;
  }
  // FirstFailedDrive gives the lowest index whose flag is set, 2 for {0, 0, 1, 1}, and -1 when
  // none is.
  EXPECT_EQ(FirstFailedDrive(Notice({0, 0, 1, 1}, {})), 2);
  EXPECT_EQ(FirstFailedDrive(Notice({0, 0, 0, 0}, {})), -1);
}

// A monitor whose notifications go to a bus of the test's own, with a frame on `bay`.
struct NotifyRig {
  // The stored settings are written before the frame is made.
  explicit NotifyRig(const std::string& bay,
                     const std::vector<std::pair<std::string, std::string>>& stored = {})
      : session(bay) {
    // The previous provider is kept so the destructor can put it back.
    kept = CDesktopNotification::BusProvider();
    const QDBusConnection client = bus.Connect(QStringLiteral("dv-notify-client"));
    // The provider hands out the client connected to the private bus, so notifications from the
    // frame made below go there.
    CDesktopNotification::BusProvider() = [client] { return client; };
    for (const auto& [name, text] : stored)
      session.session->settings().WriteValue(ConfigKey, name, text);
    frame = std::make_unique<CMainFrame>(*session.session, state, std::string());
  }
  // The frame is destroyed while the test's provider is still in place, and only then is the kept
  // provider restored.
  ~NotifyRig() {
    frame.reset();
    CDesktopNotification::BusProvider() = kept;
  }

  // Declared first, the private bus is destroyed last, after the frame and session.
  test::PrivateBus bus;
  test::BaySession session;
  MonitorState state;
  std::unique_ptr<CMainFrame> frame;
  std::function<QDBusConnection()> kept;
};

TEST(DesktopNotification, AFailureIsSentCriticalAndLastingBeforeTheDialogShows) {
  NotifyRig rig(test::Bay({test::BayDrive(0, "healthy"), test::BayDrive(1, "failed")}));
  ASSERT_TRUE(rig.bus.Running()) << "dbus-daemon did not start";
  // The fake service announces body, body-markup and actions; MODEL 1 has nothing that markup
  // would escape.
  test::FakeNotificationService service(rig.bus.Connect(QStringLiteral("dv-notify-service")),
                                        {"body", "body-markup", "actions"});
  std::size_t notifiedWhileDialogOpen = 0;
  // The answerer runs while the WARNING! dialog is open and waits up to 15 s for a recorded call,
  // so a count of one shows the notification went out before the dialog blocked.
  test::DialogAnswerer answerer([&](QDialog* shown) {
    if (shown->windowTitle() == "WARNING!")
      test::WaitUntil([&] { return !service.Calls().empty(); }, 15000);
    notifiedWhileDialogOpen = service.Calls().size();
    shown->done(1);
  });
  rig.frame->OnCreate();
  ASSERT_EQ(notifiedWhileDialogOpen, 1u) << "sent before the modal dialog, which blocks";
  ASSERT_EQ(service.Calls().size(), 1u);
  const test::NotifyCall call = service.Calls()[0];
  EXPECT_EQ(call.appName, "Diskvigil");
  EXPECT_EQ(call.replacesId, 0u);
  EXPECT_EQ(call.appIcon, "diskvigil");
  EXPECT_EQ(call.summary, "A drive is failing");
  EXPECT_EQ(call.body,
            "Drive 1 (MODEL 1) has reported a negative S.M.A.R.T. health status. Back up its data "
            "now and replace it.");
  EXPECT_EQ(call.actions, (QStringList{"default", "Show Status"}));
  EXPECT_EQ(call.expireTimeout, 0) << "never expires";
  EXPECT_EQ(call.hints.value("urgency").toInt(), 2) << "critical";
  EXPECT_EQ(call.hints.value("urgency").metaType().id(), QMetaType::UChar) << "a byte";
  EXPECT_EQ(call.hints.value("desktop-entry").toString(), "diskvigil");
  // The icon itself, for a service that cannot find it by name.
  int width = 0, height = 0, stride = 0, bits = 0, channels = 0;
  bool alpha = false;
  QByteArray data;
  // The image is a struct read in this order: width, height, row stride, alpha flag, bits per
  // sample, channels and the pixel bytes. The bytes run stride times height, 48 rows of stride
  // bytes each.
  const QDBusArgument image = qvariant_cast<QDBusArgument>(call.hints.value("image-data"));
  image.beginStructure();
  image >> width >> height >> stride >> alpha >> bits >> channels >> data;
  image.endStructure();
  EXPECT_EQ(width, 48);
  EXPECT_EQ(height, 48);
  EXPECT_TRUE(alpha);
  EXPECT_EQ(channels, 4);
  EXPECT_EQ(data.size(), stride * height);
}

TEST(DesktopNotification, FollowsTheSameRuleAsTheDialogAndReplacesTheOneStillShown) {
  // At start-up only: the probe's failure is told; a later poll's is told by neither.
  NotifyRig rig(test::Bay({test::BayDrive(0, "failed"), test::BayDrive(1, "fails-later")}),
                {{"Notify", "3"}, {"Hours", "0"}, {"Minutes", "0"}});
  test::FakeNotificationService service(rig.bus.Connect(QStringLiteral("dv-notify-service")));
  std::size_t dialogs = 0;
  test::DialogAnswerer answerer([&](QDialog* shown) {
    if (shown->windowTitle() == "WARNING!") ++dialogs;
    shown->done(1);
  });
  rig.frame->OnCreate();
  ASSERT_TRUE(test::WaitUntil([&] { return service.Calls().size() == 1; }));
  // The poll is driven by hand, and the 300 ms wait gives any dialog or notification from it time
  // to arrive; neither may.
  rig.frame->OnTimer(TIMER_POLL);
  test::WaitUntil([] { return false; }, 300);
  ASSERT_EQ(rig.session.table().driveFailed[1], 1) << "the poll found drive 1 failing";
  EXPECT_EQ(dialogs, 1u);
  EXPECT_EQ(service.Calls().size(), 1u);

  // Told again (every incident): the one still shown is replaced, with both drives named; once
  // the user has dismissed it, the next is a new one.
  auto tell = [&] {
    // Deliver is called directly, with a notice built from the current table, in which drives 0
    // and 1 have now failed.
    rig.frame->desktopNotification().Deliver(MakeFailureNotice(rig.session.table()));
  };
  tell();
  ASSERT_TRUE(test::WaitUntil([&] { return service.Calls().size() == 2; }));
  // The second call names the first, still shown, as the one it replaces.
  EXPECT_EQ(service.Calls()[1].replacesId, service.Calls()[0].id);
  EXPECT_TRUE(service.Calls()[1].body.startsWith("Drive 0 (MODEL 0), Drive 1 (MODEL 1) have"))
      << service.Calls()[1].body.toStdString();
  // Closing it at the service must reach the notifier, whose shownId drops to 0; only then is the
  // next one sent with replacesId 0.
  service.Close(service.Calls()[1].id);
  ASSERT_TRUE(test::WaitUntil([&] { return rig.frame->desktopNotification().shownId() == 0; }));
  tell();
  ASSERT_TRUE(test::WaitUntil([&] { return service.Calls().size() == 3; }));
  EXPECT_EQ(service.Calls()[2].replacesId, 0u);
}

// Drives 1 and 2 have failed; the action must open the sheet on drive 1, the lowest.
TEST(DesktopNotification, ItsActionOpensTheWindowOnTheStatusPageOfTheFirstFailedDrive) {
  NotifyRig rig(test::Bay(
      {test::BayDrive(0, "healthy"), test::BayDrive(1, "failed"), test::BayDrive(2, "failed")}));
  test::FakeNotificationService service(rig.bus.Connect(QStringLiteral("dv-notify-service")));
  struct Seen {
    int startPage = -1, shownPage = -1, drive = -1;
  };
  std::vector<Seen> sheets;
  // A one-time hook, run by the answerer while the next sheet is open; std::exchange clears it
  // before the call, so it runs once.
  std::function<void()> insideSheet;
  test::DialogAnswerer answerer([&](QDialog* shown) {
    if (auto* sheet = dynamic_cast<CPSDiskvigil*>(shown)) {
      if (insideSheet) std::exchange(insideSheet, nullptr)();
      sheets.push_back(
          {sheet->StartPage(), sheet->GetActiveIndex(), sheet->selector.SelectedDrive()});
      // The sheet is closed through OnDone, and the return skips done(1).
      sheet->OnDone();
      return;
    }
    shown->done(1);
  });
  rig.frame->OnCreate();
  ASSERT_TRUE(test::WaitUntil([&] { return rig.frame->desktopNotification().shownId() != 0; }));
  const uint id = service.Calls().at(0).id;

  // An action on an id the notifier did not send is ignored, so only one sheet opens.
  service.InvokeAction(id + 1, "default");  // someone else's notification
  service.InvokeAction(id, "default");
  ASSERT_TRUE(test::WaitUntil([&] { return sheets.size() == 1; }));
  EXPECT_EQ(sheets[0].startPage, PAGE_STATUS);
  EXPECT_EQ(sheets[0].shownPage, PAGE_STATUS);
  EXPECT_EQ(sheets[0].drive, 1);
  EXPECT_EQ(service.Closed(), std::vector<uint>{id}) << "acted on, it is closed";

  // With the window already open on another page and drive, a later notification's action
  // turns it to them.
  rig.frame->desktopNotification().Deliver(MakeFailureNotice(rig.session.table()));
  ASSERT_TRUE(test::WaitUntil([&] { return rig.frame->desktopNotification().shownId() != 0; }));
  const uint later = service.Calls().at(1).id;
  // The sheet, opened on the Configure page, is turned to About and drive 0 before the later
  // action is invoked. The wait for the Status page lets the action act on the open window before
  // the sheet is recorded.
  insideSheet = [&] {
    theSheet->SetActivePage(PAGE_ABOUT);
    theSheet->SelectDrive(0);
    service.InvokeAction(later, "default");
    test::WaitUntil([&] { return theSheet->GetActiveIndex() == PAGE_STATUS; }, 3000);
  };
  // A zero timer opens the sheet from the event loop, so it runs inside the WaitUntil below.
  QTimer::singleShot(0, [&] { rig.frame->OpenInfoSheet(PAGE_CONFIGURE); });
  ASSERT_TRUE(test::WaitUntil([&] { return sheets.size() == 2; }));
  EXPECT_EQ(sheets[1].shownPage, PAGE_STATUS);
  EXPECT_EQ(sheets[1].drive, 1);
  // A wait whose condition never holds gives a stray second sheet 200 ms to appear.
  test::WaitUntil([] { return false; }, 200);
  EXPECT_EQ(sheets.size(), 2u) << "no second window";
}

// It is run twice: once on a bus with no notification service, and once with a provider pointing
// to a socket path that does not exist. The frame is rebuilt in the second case so that it is made
// while that provider is in place.
TEST(DesktopNotification, WithoutAServiceOrABusTheDialogStillWarns) {
  for (bool withBus : {true, false}) {
    NotifyRig rig(test::Bay({test::BayDrive(0, "failed")}));
    if (!withBus) {
      CDesktopNotification::BusProvider() = [] {
        return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                             QStringLiteral("dv-no-bus"));
      };
      rig.frame = std::make_unique<CMainFrame>(*rig.session.session, rig.state, std::string());
    }
    std::size_t dialogs = 0;
    test::DialogAnswerer answerer([&](QDialog* shown) {
      if (shown->windowTitle() == "WARNING!") ++dialogs;
      shown->done(1);
    });
    rig.frame->OnCreate();
    test::WaitUntil([] { return false; }, 300);
    EXPECT_EQ(dialogs, 1u) << (withBus ? "no service on the bus" : "no bus");
    // Nothing was shown, so shownId stays 0.
    EXPECT_EQ(rig.frame->desktopNotification().shownId(), 0u);
  }
}

}  // namespace
}  // namespace dv

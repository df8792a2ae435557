// The web-address control: which texts it will open, what a click hands to the desktop, and the
// colour it shows before and after, read from its pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <vector>

#include "ui/static_link.h"

namespace dv {
namespace {

TEST(LinkWebAddress, OpensOnlyWebAddresses) {
  const struct {
    const char* text;
    const char* address;  // null: refused
  } cases[] = {
      {"https://www.halvern.example/", "https://www.halvern.example/"},
      {"http://diskbarn.example/support?x=1", "http://diskbarn.example/support?x=1"},
      {"HTTPS://Diskbarn.Example", "https://diskbarn.example"},
      {"  https://diskbarn.example/  ", "https://diskbarn.example/"},
      {"www.diskbarn.example", "http://www.diskbarn.example"},
      {"www.diskbarn.example/help", "http://www.diskbarn.example/help"},
      {"file:///etc/passwd", nullptr},
      {"file:/bin/sh", nullptr},
      {"/usr/bin/xterm", nullptr},
      {"C:\\Windows\\notepad.exe", nullptr},
      {"..\\setup.exe", nullptr},
      {"mailto:sales@diskbarn.example", nullptr},
      {"javascript:alert(1)", nullptr},
      {"smb://server/share", nullptr},
      {"diskvigil-update:run", nullptr},
      {"https://", nullptr},
      {"http:///etc/passwd", nullptr},
      {"xterm", nullptr},
      {"", nullptr},
      {"   ", nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<QUrl> address = LinkWebAddress(QString::fromUtf8(c.text));
    if (c.address) {
      // ASSERT ends the test at an accepted text that comes back empty, so the dereference below
      // only runs on a value.
      ASSERT_TRUE(address.has_value()) << c.text;
      EXPECT_EQ(address->toString(), QString::fromUtf8(c.address)) << c.text;
    } else {
      EXPECT_FALSE(address.has_value()) << c.text << " gave " << address->toString().toStdString();
    }
  }
}

// The desktop as the links see it during one test: what they asked to open, and the beeps.
class FakeDesktop {
 public:
  // Installs an opener that records each address and reports `opens` as the desktop's answer, and
  // a beeper that counts, keeping the previous desktop. Both callbacks capture this, so the object
  // must outlive every click made while it is installed.
  explicit FakeDesktop(bool opens) {
    previous_ = SetLinkDesktop({[this, opens](const QUrl& address) {
                                  opened.push_back(address.toString());
                                  return opens;
                                },
                                [this] { ++beeps; }});
  }
  // Restoring the previous desktop keeps one test's fake from seeing the next test's clicks; in a
  // loop each iteration installs and removes its own.
  ~FakeDesktop() { SetLinkDesktop(previous_); }

  std::vector<QString> opened;
  int beeps = 0;

 private:
  LinkDesktop previous_;
};

// Only exact RGB matches count, alpha ignored, so the tests ask for more than 20 rather than an
// exact number.
int PixelsOf(CStaticLink& link, QColor colour) {
  const QImage image = link.grab().toImage();
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).rgb() == colour.rgb()) ++count;
  return count;
}

// sendEvent delivers synchronously, so whatever a click does has happened when Click returns. The
// release reports no buttons held, as after a real release.
void Click(CStaticLink& link) {
  const QPointF inside(5, 5);
  QMouseEvent press(QEvent::MouseButtonPress, inside, link.mapToGlobal(inside), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, inside, link.mapToGlobal(inside), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&link, &press);
  QApplication::sendEvent(&link, &release);
}

struct Shown {
  // The 200×20 size makes grab render the text and puts (5, 5) inside the control.
  Shown(const QString& text) : link(text, nullptr) {
    link.resize(200, 20);
    link.show();
  }
  CStaticLink link;
};

TEST(CStaticLink, StartsUnderlinedInTheUnvisitedColourWithTheHandCursor) {
  Shown shown(QStringLiteral("https://www.halvern.example/"));
  EXPECT_TRUE(shown.link.font().underline());
  EXPECT_GT(PixelsOf(shown.link, QColor(0, 0, 255)), 20) << "the text and its underline are blue";
  EXPECT_EQ(PixelsOf(shown.link, QColor(128, 0, 128)), 0);
  // The cursor is a custom bitmap with its hot spot at (13, 6), not one of Qt's standard shapes.
  EXPECT_EQ(shown.link.cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(shown.link.cursor().hotSpot(), QPoint(13, 6));
  EXPECT_FALSE(shown.link.cursor().pixmap().isNull());
}

// The url starts empty, so the click opens the control's own text; afterwards url holds that text,
// visited is 1 and no blue pixel is left.
TEST(CStaticLink, AnEmptyUrlOpensTheControlsOwnTextAndTurnsItPurple) {
  FakeDesktop desktop(true);
  Shown shown(QStringLiteral("https://www.halvern.example/"));
  Click(shown.link);
  ASSERT_EQ(desktop.opened, std::vector<QString>{QStringLiteral("https://www.halvern.example/")});
  EXPECT_EQ(desktop.beeps, 0);
  EXPECT_EQ(shown.link.url, QStringLiteral("https://www.halvern.example/"));
  EXPECT_EQ(shown.link.visited, 1);
  EXPECT_GT(PixelsOf(shown.link, QColor(128, 0, 128)), 20);
  EXPECT_EQ(PixelsOf(shown.link, QColor(0, 0, 255)), 0);
}

// Once url is set, the click goes there and the visible text is not used as an address.
TEST(CStaticLink, OpensItsUrlRatherThanItsTextWhenGivenOne) {
  FakeDesktop desktop(true);
  Shown shown(QStringLiteral("Disk Barn"));
  shown.link.url = QStringLiteral("https://diskbarn.example/");
  Click(shown.link);
  EXPECT_EQ(desktop.opened, std::vector<QString>{QStringLiteral("https://diskbarn.example/")});
}

// The first row reaches the desktop, which refuses; the others are stopped by LinkWebAddress and
// never reach it. Either way each click beeps once, so two clicks give two beeps, and visited
// stays 0.
TEST(CStaticLink, ARefusedOrNonWebAddressBeepsAndStaysBlue) {
  const struct {
    const char* address;
    bool desktopOpens;
    bool reachesDesktop;
  } cases[] = {
      {"https://www.halvern.example/", false, true},  // no browser took it
      {"file:///etc/passwd", true, false},
      {"/usr/bin/xterm", true, false},
      {"diskvigil-update:run", true, false},
  };
  for (const auto& c : cases) {
    FakeDesktop desktop(c.desktopOpens);
    Shown shown(QString::fromUtf8(c.address));
    Click(shown.link);
    // The second click shows a failure is not remembered: the link tries again and beeps again.
    Click(shown.link);  // and a second click tries again
    EXPECT_EQ(desktop.opened.size(), c.reachesDesktop ? 2u : 0u) << c.address;
    EXPECT_EQ(desktop.beeps, 2) << c.address;
    EXPECT_EQ(shown.link.visited, 0) << c.address;
    EXPECT_GT(PixelsOf(shown.link, QColor(0, 0, 255)), 20) << c.address;
    EXPECT_EQ(PixelsOf(shown.link, QColor(128, 0, 128)), 0) << c.address;
  }
}

// The text holds an anchor to a file path; as plain text the anchor is never a target, and the
// whole text taken as one address is refused, giving one beep.
TEST(CStaticLink, TheTextIsNeverTakenAsMarkup) {
  FakeDesktop desktop(true);
  Shown shown(QStringLiteral("<a href=\"file:///etc/passwd\">https://x.example</a>"));
  EXPECT_EQ(shown.link.textFormat(), Qt::PlainText);
  Click(shown.link);
  EXPECT_TRUE(desktop.opened.empty());
  EXPECT_EQ(desktop.beeps, 1);
}

}  // namespace
}  // namespace dv

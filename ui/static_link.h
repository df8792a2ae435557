// A web address on a dialog or page: its text underlined in the link colour, a hand cursor over
// it, and a click (or Enter and Space once it has the focus) that opens the address in the
// user's browser and turns the text to the visited colour. The address may come from a file
// beside the program, so only web addresses are ever opened; anything else, like an address the
// desktop refuses, gets a beep and leaves the link as it was.
#pragma once

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>

namespace dv {

// What a link asks of the desktop. An empty member stands for the desktop's own: opening with
// QDesktopServices::openUrl (true when a program took the address) and QApplication::beep.
struct LinkDesktop {
  std::function<bool(const QUrl&)> openUrl;
  std::function<void()> beep;
};

// Puts `desktop` in place for every link and returns the one it replaces.
LinkDesktop SetLinkDesktop(LinkDesktop desktop);

// The web address that a link's text stands for: an http or https address with a host name. A
// text without a scheme that starts with a host name ("www.example.com/page") is taken as an
// http address, as a reseller may write it. Nothing for any other text: other schemes (file:,
// mailto:, custom ones), paths of files or programs, or text that is no address at all.
std::optional<QUrl> LinkWebAddress(const QString& text);

class CStaticLink : public QLabel {
 public:
  explicit CStaticLink(QWidget* parent = nullptr);
  CStaticLink(const QString& text, QWidget* parent);

  // The dialog that holds the link; kept for the dialog's own use, as nothing here needs it.
  void LinkTo(QWidget* parent) { parentWindow = parent; }

  // Opens `url` (the control's own text when `url` is empty) through the desktop. On success the
  // link turns to the visited colour for the rest of its life; otherwise the desktop beeps and
  // nothing changes, so that a later click tries again.
  void OnClicked();

  QColor unvisitedColour{0, 0, 255};
  QColor visitedColour{128, 0, 128};
  int32_t visited = 0;
  QString url;
  QCursor handCursor;
  QWidget* parentWindow = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
};

}  // namespace dv

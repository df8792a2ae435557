/*
 * Implements a link label that paints its own text in the visited or unvisited colour and opens
 * its address through a desktop hook. A click or key goes to OnClicked. OnClicked filters the text
 * through LinkWebAddress, asks the desktop to open the result, and marks the link visited only on
 * success. Every link shares the hook in CurrentDesktop, so SetLinkDesktop changes the behaviour
 * of all links at once.
 */
#include "ui/static_link.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <utility>

#include "ui/picture_resource.h"

namespace dv {
namespace {

// The finger tip of the hand picture.
constexpr int HAND_HOT_SPOT_X = 13;
constexpr int HAND_HOT_SPOT_Y = 6;

// A function-local static, made empty on first use; empty members stand for QDesktopServices and
// QApplication.
LinkDesktop& CurrentDesktop() {
  static LinkDesktop desktop;
  return desktop;
}

bool OpenThroughDesktop(const QUrl& address) {
  const LinkDesktop& desktop = CurrentDesktop();
  return desktop.openUrl ? desktop.openUrl(address) : QDesktopServices::openUrl(address);
}

void Beep() {
  const LinkDesktop& desktop = CurrentDesktop();
  if (desktop.beep)
    desktop.beep();
  else
    QApplication::beep();
}

bool IsWebAddress(const QUrl& address) {
  const QString scheme = address.scheme().toLower();
  // The scheme comparison ignores case, and an http address without a host is refused.
  return address.isValid() &&
         (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !address.host().isEmpty();
}

}  // namespace

LinkDesktop SetLinkDesktop(LinkDesktop desktop) {
  return std::exchange(CurrentDesktop(), std::move(desktop));
}

std::optional<QUrl> LinkWebAddress(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  QUrl address(trimmed, QUrl::StrictMode);
  // A valid address with a scheme is judged here and never retried as http, so "mailto:x" is
  // refused outright.
  if (address.isValid() && !address.scheme().isEmpty())
    return IsWebAddress(address) ? std::optional<QUrl>(address) : std::nullopt;
  // No scheme: a host name first, then perhaps a path. A path of its own ("/usr/bin/x",
  // "C:\x" has a scheme above) gives no host and is refused.
  if (trimmed.startsWith(QLatin1Char('/')) || trimmed.contains(QLatin1Char('\\')))
    return std::nullopt;
  address = QUrl(QStringLiteral("http://") + trimmed, QUrl::StrictMode);
  if (!IsWebAddress(address) || !address.host().contains(QLatin1Char('.'))) return std::nullopt;
  return address;
}

CStaticLink::CStaticLink(QWidget* parent) : CStaticLink(QString(), parent) {}

CStaticLink::CStaticLink(const QString& text, QWidget* parent)
    : QLabel(text, parent),
      handCursor(QPixmap::fromImage(ReadPng(QStringLiteral(":/cursors/236.png"))), HAND_HOT_SPOT_X,
                 HAND_HOT_SPOT_Y) {
  // The text may come from a file: it is shown as it is, never as markup.
  setTextFormat(Qt::PlainText);
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  setCursor(handCursor);
  setFocusPolicy(Qt::TabFocus);
}

void CStaticLink::OnClicked() {
  // An empty url is filled from the text once and then kept, so later changes of the text do not
  // move the address.
  if (url.isEmpty()) url = text();
  const std::optional<QUrl> address = LinkWebAddress(url);
  if (!address || !OpenThroughDesktop(*address)) {
    Beep();
    return;
  }
  // Reached only when the desktop accepted the address; a refusal returns above with the colour
  // unchanged.
  visited = 1;
  update();
}

void CStaticLink::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(visited == 1 ? visitedColour : unvisitedColour);
  // The margin is taken off each side here, since this paintEvent replaces the label's own
  // painting.
  const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  int flags = static_cast<int>(alignment());
  if (wordWrap()) flags |= Qt::TextWordWrap;
  painter.drawText(area, flags, text());
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    // The focus frame fits the painted text, one pixel wider on each side, cut to the widget.
    focus.rect = painter.boundingRect(area, flags, text()).adjusted(-1, 0, 1, 0) & rect();
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
}

void CStaticLink::mousePressEvent(QMouseEvent* event) {
  // Taken, so that the release comes here too.
  if (event->button() == Qt::LeftButton) {
    event->accept();
    return;
  }
  QLabel::mousePressEvent(event);
}

void CStaticLink::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the widget, after dragging off it, cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    event->accept();
    OnClicked();
    return;
  }
  QLabel::mouseReleaseEvent(event);
}

void CStaticLink::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      event->accept();
      OnClicked();
      return;
    default:
      QLabel::keyPressEvent(event);
  }
}

void CStaticLink::changeEvent(QEvent* event) {
  // A dialog that gives its controls another font keeps the link underlined.
  if (event->type() == QEvent::FontChange && !font().underline()) {
    // Setting this font raises FontChange again; the underline test above stops that second pass.
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
  }
  QLabel::changeEvent(event);
}

}  // namespace dv

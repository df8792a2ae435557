// Keeps a fixed-size window reachable on a small screen: a dialog laid out in dialog units is as
// large as its font makes it, which at scale 2 on a 1024 x 768 screen (512 x 384 in the units
// Qt lays out in) can be larger than the screen, with its buttons off it. Such a dialog shows
// its controls in a scroll area as large as the screen allows instead.
#pragma once

#include <QSize>

#include <functional>

class QDialog;
class QWidget;

namespace dv {

// What a window's frame (title bar and borders) takes from the screen, allowed for.
inline constexpr int WINDOW_FRAME_WIDTH = 16;
inline constexpr int WINDOW_FRAME_HEIGHT = 48;

// The room for a window's inside on the screen `window` is on: the screen's available area
// less the frame. Replaceable where there is no screen of the wanted size (tests).
QSize WindowRoom(const QWidget& window);
std::function<QSize(const QWidget&)>& WindowRoomProbe();

// When `dialog` (its controls placed, its size fixed) is larger than `room`, moves every one of
// its controls, pictures included, onto a canvas of the dialog's size inside a scroll area that
// fills the dialog, and makes the dialog as large as `room` allows. Returns the widget the
// controls now lie on: the canvas, or the dialog itself when it fits.
QWidget* FitToScreen(QDialog& dialog, QSize room);
// The same on the room of the dialog's own screen.
QWidget* FitToScreen(QDialog& dialog);

}  // namespace dv

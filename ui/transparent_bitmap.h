// Draws one of the program's pictures on a dialog or page with its magenta background keyed out,
// placed by its centre in the dialog's own units, so that a picture keeps its place beside the
// controls whatever the dialog font.
#pragma once

class QPainter;
class QWidget;

namespace dv {

// The colour that pictures treat as see-through: RGB(255, 0, 255).
inline constexpr unsigned MAGENTA_RGB = 0xFF00FF;

// Draws picture `bitmap` (":/bitmaps/NUMBER.png") on `target` with its centre at the dialog-unit
// point (x, y) of `dialog`: the top-left corner is the mapped point less half the picture's width
// and height, rounded towards zero, so an odd-sized picture sits half a pixel right of and below
// the point. Pixels of exactly RGB(255, 0, 255) leave the target as it was; every other pixel is
// drawn as it is. On a high-density target the picture drawn at twice the size takes its place,
// at the same size on the screen. A picture that cannot be loaded draws nothing.
void DrawTransparentBitmap(int x, int y, int bitmap, QPainter& target, const QWidget& dialog);

}  // namespace dv

// Dialog units: the coordinates in which every dialog and page lays out its controls and places
// its pictures. One horizontal unit is a quarter of the dialog font's average character width and
// one vertical unit an eighth of its height, so layouts keep their proportions with any font.
#pragma once

#include <QRect>

class QFont;
class QWidget;

namespace dv {

// The pixels of four horizontal and of eight vertical dialog units.
struct DialogBaseUnits {
  int x = 0;
  int y = 0;
};

// The base units of a font, measured as Windows measures a dialog's font: x is the average width
// of the 52 letters A-Z and a-z, rounded to the nearest pixel; y is the character height (ascent
// plus descent, without leading).
DialogBaseUnits BaseUnitsOf(const QFont& font);

// a × b / c, rounded to the nearest integer with halves away from zero, with a 64-bit product;
// -1 when c is 0 or the result does not fit. The rounding every dialog-unit conversion uses.
int MulDiv(int a, int b, int c);

// The pixel rectangle of the dialog-unit rectangle at (x, y) of width × height: each edge is
// converted on its own, so adjoining rectangles stay adjoining.
QRect MapDialogRect(const DialogBaseUnits& units, int x, int y, int width, int height);

// The same with the base units of the dialog's own font, stretched across as far as the dialog has
// been stretched to keep its texts whole (FitDialogToTexts).
QRect MapDialogRect(const QWidget& dialog, int x, int y, int width, int height);

}  // namespace dv

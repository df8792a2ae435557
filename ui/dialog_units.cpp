/*
 * Converts dialog-unit rectangles to pixels. BaseUnitsOf measures a font, MulDiv does every
 * rounded scaling, and MapDialogRect converts each edge on its own. The widget overload uses the
 * dialog's current font, then stretches only the left and right edges by DialogWidthScale.
 */
#include "ui/dialog_units.h"

#include <QFont>
#include <QFontMetrics>
#include <QWidget>

#include <cstdint>
#include <cstdlib>

#include "ui/dialog_text_fit.h"

namespace dv {

// Example: if the 52 letters measure 390 pixels, 390 / 26 = 15 (twice the 7.5 average), and (15 +
// 1) / 2 = 8.
DialogBaseUnits BaseUnitsOf(const QFont& font) {
  QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Twice the average, plus one, halved: the average rounded to the nearest pixel.
  return {(letters / 26 + 1) / 2, metrics.ascent() + metrics.descent()};
}

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const int64_t product = static_cast<int64_t>(a) * b;
  const int64_t divisor = std::llabs(c);
  // Example: 7 × 9 / 4 = 15.75 becomes (63 + 2) / 4 = 16. For -63 the magnitude is rounded the
  // same way and the sign put back, giving -16.
  const int64_t magnitude = (std::llabs(product) + divisor / 2) / divisor;
  if (magnitude > INT32_MAX) return -1;
  const bool negative = (product < 0) != (c < 0);
  return static_cast<int>(negative ? -magnitude : magnitude);
}

QRect MapDialogRect(const DialogBaseUnits& units, int x, int y, int width, int height) {
  // With x = 7: the edges at 10 and 15 units map to 18 and 26 pixels, so a control starting at 15
  // starts exactly at 26.
  const int left = MulDiv(x, units.x, 4);
  const int top = MulDiv(y, units.y, 8);
  const int right = MulDiv(x + width, units.x, 4);
  const int bottom = MulDiv(y + height, units.y, 8);
  return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

QRect MapDialogRect(const QWidget& dialog, int x, int y, int width, int height) {
  const QRect place = MapDialogRect(BaseUnitsOf(dialog.font()), x, y, width, height);
  // A dialog stretched across to keep its texts whole maps its units stretched alike.
  const double scale = DialogWidthScale(dialog);
  if (scale == 1.0) return place;
  const int left = StretchAcross(place.left(), scale);
  const int right = StretchAcross(place.left() + place.width(), scale);
  return QRect(left, place.top(), right - left, place.height());
}

}  // namespace dv

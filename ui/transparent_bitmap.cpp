/*
 * Keys the magenta background out of a loaded picture and draws it centred on a point given in the
 * dialog's units.
 */
#include "ui/transparent_bitmap.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "ui/dialog_units.h"
#include "ui/picture_resource.h"

namespace dv {

void DrawTransparentBitmap(int x, int y, int bitmap, QPainter& target, const QWidget& dialog) {
  QImage picture = LoadPicture(bitmap, target.device()->devicePixelRatioF());
  if (picture.isNull()) return;
  // In this format each scan line holds one QRgb per pixel, so the alpha can be cleared in place.
  picture = picture.convertToFormat(QImage::Format_ARGB32);
  for (int row = 0; row < picture.height(); ++row) {
    auto* pixels = reinterpret_cast<QRgb*>(picture.scanLine(row));
    for (int column = 0; column < picture.width(); ++column)
      if ((pixels[column] & 0xFFFFFFu) == MAGENTA_RGB) pixels[column] = 0;
  }
  const QRect point = MapDialogRect(dialog, x, y, 1, 1);
  // Placed by the size it is shown at, which is the small picture's also for the large one.
  const QSize shown = picture.deviceIndependentSize().toSize();
  // For example, a picture shown at 33 by 21 centred on the point (240, 150) gets its corner at
  // (224, 140).
  const QPoint corner(point.left() - shown.width() / 2, point.top() - shown.height() / 2);
  target.save();
  // With SourceOver, the cleared pixels leave the target untouched.
  target.setCompositionMode(QPainter::CompositionMode_SourceOver);
  target.drawImage(corner, picture);
  target.restore();
}

}  // namespace dv

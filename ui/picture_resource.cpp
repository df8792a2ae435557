#include "ui/picture_resource.h"

#include <QFile>

namespace dv {

QString PicturePath(int bitmap, qreal density) {
  if (density > 1.0) {
    const QString large = QStringLiteral(":/bitmaps/%1@2x.png").arg(bitmap);
    if (QFile::exists(large)) return large;
  }
  return QStringLiteral(":/bitmaps/%1.png").arg(bitmap);
}

QImage LoadPicture(int bitmap, qreal density) {
  const QString path = PicturePath(bitmap, density);
  // Named: left to guess, the reader would load every image plugin to ask each.
  QImage picture(path, "PNG");
  if (!picture.isNull() && path.endsWith(QLatin1String("@2x.png"))) picture.setDevicePixelRatio(2);
  return picture;
}

}  // namespace dv

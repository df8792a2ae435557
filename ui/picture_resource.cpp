/*
 * PicturePath chooses the file for the screen's density, ReadPng reads it as PNG only, and
 * LoadPicture gives a large picture a pixel ratio of 2.
 */
#include "ui/picture_resource.h"

#include <QFile>
#include <QImageReader>

namespace dv {

QImage ReadPng(const QString& path) {
  QImageReader reader(path, "PNG");
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

QString PicturePath(int bitmap, qreal density) {
  if (density > 1.0) {
    const QString large = QStringLiteral(":/bitmaps/%1@2x.png").arg(bitmap);
    if (QFile::exists(large)) return large;
  }
  return QStringLiteral(":/bitmaps/%1.png").arg(bitmap);
}

QImage LoadPicture(int bitmap, qreal density) {
  const QString path = PicturePath(bitmap, density);
  QImage picture = ReadPng(path);
  if (!picture.isNull() && path.endsWith(QLatin1String("@2x.png"))) picture.setDevicePixelRatio(2);
  return picture;
}

}  // namespace dv

// Pictures drawn by their centre in dialog units with magenta keyed out, checked pixel by pixel
// against the committed pictures on a target that is not plain.
#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "ui/dialog_units.h"
#include "ui/transparent_bitmap.h"

namespace dv {
namespace {

// A target whose every pixel differs from its neighbours, as a page with controls would.
QImage BusyTarget() {
  QImage target(900, 300, QImage::Format_ARGB32);
  for (int y = 0; y < target.height(); ++y)
    for (int x = 0; x < target.width(); ++x)
      target.setPixel(x, y, qRgb(x % 251, y % 241, (x ^ y) & 0xFF));
  return target;
}

struct Drawn {
  QImage before, after, picture;
  QPoint corner;  // where the picture's top-left pixel should land
};

Drawn Draw(int bitmap, int x, int y) {
  QWidget dialog;
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  dialog.setFont(font);
  Drawn drawn{BusyTarget(), {}, QImage(QStringLiteral(":/bitmaps/%1.png").arg(bitmap)), {}};
  drawn.picture = drawn.picture.convertToFormat(QImage::Format_ARGB32);
  drawn.after = drawn.before;
  {
    QPainter painter(&drawn.after);
    DrawTransparentBitmap(x, y, bitmap, painter, dialog);
  }
  const QPoint point = MapDialogRect(dialog, x, y, 1, 1).topLeft();
  drawn.corner = point - QPoint(drawn.picture.width() / 2, drawn.picture.height() / 2);
  return drawn;
}

bool IsMagenta(QRgb pixel) {
  return (pixel & 0xFFFFFF) == MAGENTA_RGB;
}

// Every pixel of the target: the picture's where it is not magenta, the target's own elsewhere.
int Mismatches(const Drawn& d, int& keyed, int& opaque) {
  int mismatches = 0;
  keyed = opaque = 0;
  const QRect area(d.corner, d.picture.size());
  for (int y = 0; y < d.after.height(); ++y)
    for (int x = 0; x < d.after.width(); ++x) {
      QRgb expected = d.before.pixel(x, y);
      if (area.contains(x, y)) {
        QRgb source = d.picture.pixel(x - d.corner.x(), y - d.corner.y());
        if (IsMagenta(source)) {
          ++keyed;
        } else {
          ++opaque;
          expected = source;
        }
      }
      if (d.after.pixel(x, y) != expected) ++mismatches;
    }
  return mismatches;
}

TEST(DrawTransparentBitmap, MagentaAreasKeepTheTargetAndTheRestIsDrawnAsItIs) {
  // Banner 172 is 467 × 57: odd both ways.
  const Drawn d = Draw(172, 160, 100);
  ASSERT_EQ(d.picture.size(), QSize(467, 57));
  const QPoint point(280, 163);  // 160 × 7 / 4 and 100 × 13 / 8 rounded: DejaVu Sans at 11 px
  EXPECT_EQ(d.corner, point - QPoint(233, 28)) << "half the size, rounded towards zero";
  int keyed = 0, opaque = 0;
  EXPECT_EQ(Mismatches(d, keyed, opaque), 0);
  EXPECT_GT(keyed, 1000) << "the banner has a magenta background to key out";
  EXPECT_GT(opaque, 1000);
}

TEST(DrawTransparentBitmap, APictureWithoutMagentaIsDrawnWhole) {
  const Drawn d = Draw(199, 60, 30);  // the maker's logo
  int keyed = 0, opaque = 0;
  EXPECT_EQ(Mismatches(d, keyed, opaque), 0);
  EXPECT_EQ(keyed, 0);
  EXPECT_EQ(opaque, d.picture.width() * d.picture.height());
}

// On a screen of twice the density the picture drawn at twice the size takes the same place, its
// pixels unscaled, so that it is sharp; without a large picture the small one is scaled up.
TEST(DrawTransparentBitmap, ADenseTargetGetsTheLargePictureAtTheSamePlace) {
  QWidget dialog;
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  dialog.setFont(font);
  Drawn d{BusyTarget(), {}, QImage(QStringLiteral(":/bitmaps/172@2x.png")), {}};
  ASSERT_EQ(d.picture.size(), QSize(934, 114));
  d.picture = d.picture.convertToFormat(QImage::Format_ARGB32);
  d.before = d.before.scaled(d.before.size() * 2);
  d.after = d.before;
  d.after.setDevicePixelRatio(2);
  {
    QPainter painter(&d.after);
    DrawTransparentBitmap(160, 100, 172, painter, dialog);
  }
  d.after.setDevicePixelRatio(1);
  d.corner = (QPoint(280, 163) - QPoint(233, 28)) * 2;
  int keyed = 0, opaque = 0;
  EXPECT_EQ(Mismatches(d, keyed, opaque), 0);
  EXPECT_GT(keyed, 4000);
  EXPECT_GT(opaque, 4000);
}

TEST(DrawTransparentBitmap, AnUnknownPictureDrawsNothing) {
  const Drawn d = Draw(9999, 60, 30);
  EXPECT_TRUE(d.picture.isNull());
  EXPECT_EQ(d.after, d.before);
}

}  // namespace
}  // namespace dv

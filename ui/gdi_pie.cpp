#include "ui/gdi_pie.h"

#include <QPainter>
#include <QPainterPath>
#include <QRectF>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace dv {
namespace {

// The angle, in degrees counterclockwise from the positive x axis with y pointing up, at which
// the ellipse's parametric form (rx cos t, ry sin t) reaches the direction (dx, dy): the angle
// that painter arcs take for an ellipse.
double ParametricAngle(double dx, double dy, double rx, double ry) {
  return std::atan2(dy * rx, dx * ry) * 180.0 / std::numbers::pi;
}

}  // namespace

void Pie(QPainter& painter, int left, int top, int right, int bottom, QPoint start, QPoint end) {
  // The figure covers the pixels left to right - 1 and top to bottom - 1: a one-pixel pen strokes
  // the edges of the box one pixel smaller on the inside of those pixels. Directions are taken
  // from that box's centre, in doubled coordinates so that the half-pixel centre of an even-sized
  // box stays exact and "the same direction" is decided in integers.
  const QRectF box(left, top, right - left - 1, bottom - top - 1);
  const int64_t doubledX = int64_t{left} + right - 1;
  const int64_t doubledY = int64_t{top} + bottom - 1;
  const int64_t sx = 2 * int64_t{start.x()} - doubledX;
  const int64_t sy = doubledY - 2 * int64_t{start.y()};
  const int64_t ex = 2 * int64_t{end.x()} - doubledX;
  const int64_t ey = doubledY - 2 * int64_t{end.y()};
  const bool sameDirection = sx * ey - sy * ex == 0 && sx * ex + sy * ey >= 0;

  const double rx = box.width() / 2;
  const double ry = box.height() / 2;
  if (sameDirection) {
    // The painter's own ellipse, which keeps to the box to the pixel.
    painter.drawEllipse(box);
    return;
  }
  // A slice is a path; where its outline comes down to the bottom edge the painter's curve
  // rasteriser may stop one row short of it.
  const double from = ParametricAngle(sx, sy, rx, ry);
  double sweep = ParametricAngle(ex, ey, rx, ry) - from;
  if (sweep <= 0) sweep += 360;
  QPainterPath path;
  path.moveTo(box.center());
  path.arcTo(box, from, sweep);
  path.closeSubpath();
  painter.drawPath(path);
}

}  // namespace dv

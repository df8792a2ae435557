// Pie slices drawn the way the pages' capacity charts were designed: an ellipse given by its
// bounding box and a slice given by two radial points, running counterclockwise (as seen on the
// screen) from the direction of the first point to the direction of the second.
#pragma once

#include <QPoint>

class QPainter;

namespace dv {

// Fills the slice with the painter's brush and outlines it with its pen. The ellipse fills the
// pixels from (left, top) up to, but not including, right and bottom. The points need not lie on
// the ellipse: only their directions from its centre count. When both lie in one direction the
// whole ellipse is drawn.
void Pie(QPainter& painter, int left, int top, int right, int bottom, QPoint start, QPoint end);

}  // namespace dv

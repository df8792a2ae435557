#include "ui/pie_share.h"

#include <cmath>

namespace dv {

// With freePercent 25, the point lies a quarter turn from straight down, about level with the
// centre and to its right.
QPoint PieSharePoint(int freePercent, double centreX, double centreY, double radius) {
  const double theta = freePercent * 3.6 * PIE_DEGREE;
  return QPoint(static_cast<int>(std::trunc(centreX + radius * std::sin(theta))),
                static_cast<int>(std::trunc(centreY + radius * std::cos(theta))));
}

}  // namespace dv

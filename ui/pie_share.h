// Where the free share of a capacity pie ends: the radial point that, with the point straight
// below the centre, bounds the free slice. The capacity splash and the Capacity Info page draw
// their pies from it.
#pragma once

#include <QPoint>

namespace dv {

// The angle factor the pies were designed with, slightly less than π / 180.
inline constexpr double PIE_DEGREE = 0.017453292519444445;

// The point at `radius` from (centreX, centreY) in the direction of the free share, measured
// counterclockwise on the screen from straight down: trunc(centreX + radius × sin θ),
// trunc(centreY + radius × cos θ), θ = freePercent × 3.6 × PIE_DEGREE. With freePercent 0 it is
// the start point (centreX, trunc(centreY + radius)).
QPoint PieSharePoint(int freePercent, double centreX, double centreY, double radius);

}  // namespace dv

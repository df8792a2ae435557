// Pie slices as the capacity charts draw them: counterclockwise on the screen from the first
// radial point to the second, the whole ellipse when both lie in one direction, and the points
// where the free share ends.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <string>
#include <vector>

#include "ui/gdi_pie.h"
#include "ui/pie_share.h"

namespace dv {
namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kRed = 0xFFFF0000;

TEST(PieSharePoint, EndsTheFreeShareCounterclockwiseFromStraightDown) {
  const struct {
    int freePercent;
    double centreX, centreY;
    QPoint expected;
  } cases[] = {
      {0, 360, 94.5, {360, 164}},    // the start point itself
      {25, 360, 94.5, {430, 94}},    // the right-hand side
      {50, 360, 94.5, {360, 24}},    // the top
      {100, 360, 94.5, {359, 164}},  // the angle factor falls just short of a full turn
      {25, 100, 132.5, {170, 132}},  // the splash's first column
  };
  for (const auto& c : cases)
    EXPECT_EQ(PieSharePoint(c.freePercent, c.centreX, c.centreY, 70), c.expected)
        << c.freePercent << " % free";
}

// The Capacity Info page's chart: the free slice in blue from the bottom to the share point,
// then the used slice in red from there back to the bottom, on the box (300, 70) - (420, 115).
QImage CapacityChart(int freePercent, const QPen& pen = Qt::NoPen) {
  QImage image(480, 200, QImage::Format_ARGB32);
  image.fill(kWhite);
  QPainter painter(&image);
  painter.setPen(pen);
  const QPoint bottom(360, 164);
  const QPoint share = PieSharePoint(freePercent, 360, 94.5, 70);
  painter.setBrush(QColor(kBlue));
  Pie(painter, 300, 70, 420, 115, bottom, share);
  painter.setBrush(QColor(kRed));
  Pie(painter, 300, 70, 420, 115, share, bottom);
  return image;
}

std::string Name(QRgb colour) {
  switch (colour) {
    case kWhite:
      return "white";
    case kBlue:
      return "blue";
    case kRed:
      return "red";
    default:
      return QColor(colour).name().toStdString();
  }
}

TEST(Pie, CapacityChartsShowTheFreeShareCounterclockwiseFromTheBottom) {
  // Samples in each quarter of the ellipse as seen on the screen, and one outside it.
  const QPoint lowerRight(395, 103), upperRight(395, 80), upperLeft(325, 80), lowerLeft(325, 103),
      outside(302, 72);
  const struct {
    int freePercent;
    QRgb lowerRight, upperRight, upperLeft, lowerLeft;
  } cases[] = {
      {0, kRed, kRed, kRed, kRed},     // both slices are whole ellipses; red is drawn last
      {25, kBlue, kRed, kRed, kRed},   // blue runs from the bottom to the right-hand side
      {50, kBlue, kBlue, kRed, kRed},  // the right half
      {75, kBlue, kBlue, kBlue, kRed}, {100, kBlue, kBlue, kBlue, kBlue},
  };
  for (const auto& c : cases) {
    const QImage chart = CapacityChart(c.freePercent);
    const std::string what = std::to_string(c.freePercent) + " % free, ";
    EXPECT_EQ(Name(chart.pixel(lowerRight)), Name(c.lowerRight)) << what << "lower right";
    EXPECT_EQ(Name(chart.pixel(upperRight)), Name(c.upperRight)) << what << "upper right";
    EXPECT_EQ(Name(chart.pixel(upperLeft)), Name(c.upperLeft)) << what << "upper left";
    EXPECT_EQ(Name(chart.pixel(lowerLeft)), Name(c.lowerLeft)) << what << "lower left";
    EXPECT_EQ(Name(chart.pixel(outside)), "white") << what << "outside the ellipse";
  }
}

TEST(Pie, AllFreeLeavesOnlyASliverOfRedAtTheBottom) {
  const QImage chart = CapacityChart(100);
  int blue = 0;
  std::vector<QPoint> red;
  for (int y = 0; y < chart.height(); ++y)
    for (int x = 0; x < chart.width(); ++x) {
      if (chart.pixel(x, y) == kBlue) ++blue;
      if (chart.pixel(x, y) == kRed) red.push_back({x, y});
    }
  EXPECT_GT(blue, 3500) << "nearly the whole 120 × 45 ellipse";
  EXPECT_LT(red.size(), 25u);
  for (const QPoint& p : red) {
    EXPECT_GE(p.y(), 92) << "red at " << p.x() << "," << p.y() << " is not below the centre";
    EXPECT_NEAR(p.x(), 359.5, 2.0) << "red at " << p.x() << "," << p.y() << " is off the bottom";
  }
}

TEST(Pie, CoversTheBoxUpToButNotIncludingItsRightAndBottomEdges) {
  const struct {
    const char* what;
    QPoint start, end;
  } cases[] = {
      {"one point twice", {360, 164}, {360, 164}},
      // Seen from the centre (359.5, 92) of the pixels 300 to 419 and 70 to 114.
      {"two points in one direction", {360, 100}, {361, 116}},
  };
  for (const auto& c : cases) {
    QImage image(480, 200, QImage::Format_ARGB32);
    image.fill(kWhite);
    {
      QPainter painter(&image);
      painter.setPen(QPen(Qt::black, 1));
      painter.setBrush(QColor(kBlue));
      Pie(painter, 300, 70, 420, 115, c.start, c.end);
    }
    QRect drawn;
    int blue = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, y) != kWhite) drawn |= QRect(x, y, 1, 1);
        if (image.pixel(x, y) == kBlue) ++blue;
      }
    EXPECT_EQ(drawn, QRect(QPoint(300, 70), QPoint(419, 114))) << c.what;
    EXPECT_GT(blue, 3500) << c.what << ": the whole ellipse is filled";
  }
}

}  // namespace
}  // namespace dv

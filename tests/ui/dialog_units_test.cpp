// Dialog units: the rounding of each conversion and the base units taken from the dialog's font.
#include <gtest/gtest.h>

#include <QFont>
#include <QWidget>

#include <climits>

#include "ui/dialog_units.h"

namespace dv {
namespace {

TEST(DialogUnits, MulDivRoundsHalvesAwayFromZero) {
  const struct {
    int a, b, c, expected;
  } cases[] = {
      {243, 6, 4, 365},                                                // 364.5
      {77, 13, 8, 125},                                                // 125.125
      {3, 1, 2, 2},                                                    // 1.5
      {5, 1, 4, 1},                                                    // 1.25
      {-7, 6, 4, -11},                                                 // -10.5
      {7, 6, -4, -11},     {-7, -6, 4, 11}, {INT_MAX, 2, 2, INT_MAX},  // the product needs 64 bits
      {INT_MAX, 4, 2, -1},                                             // the result does not fit
      {5, 3, 0, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " × " << c.b << " / " << c.c;
}

TEST(DialogUnits, MapsEachEdgeOnItsOwnSoNeighboursStayAdjoining) {
  const DialogBaseUnits units{6, 13};
  // Left 10.5 → 11, top 9.75 → 10, right 352.5 → 353, bottom 81.25 → 81.
  EXPECT_EQ(MapDialogRect(units, 7, 6, 228, 44), QRect(QPoint(11, 10), QSize(342, 71)));
  EXPECT_EQ(MapDialogRect(units, 243, 77, 0, 0).topLeft(), QPoint(365, 125));
  for (int x = 0; x < 20; ++x) {
    EXPECT_EQ(MapDialogRect(units, x, 0, 1, 1).right() + 1,
              MapDialogRect(units, x + 1, 0, 1, 1).left())
        << "column " << x;
  }
}

TEST(DialogUnits, BaseUnitsComeFromTheDialogsOwnFont) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  // The 52 letters of DejaVu Sans at 11 pixels are 353 pixels wide: (353 / 26 + 1) / 2 = 7, where
  // the plain average of 6.8 would truncate to 6; its ascent and descent are 10 and 3.
  const DialogBaseUnits units = BaseUnitsOf(font);
  EXPECT_EQ(units.x, 7);
  EXPECT_EQ(units.y, 13);

  QWidget dialog;
  dialog.setFont(font);
  EXPECT_EQ(MapDialogRect(dialog, 4, 8, 4, 8), QRect(7, 13, 7, 13));
  font.setPixelSize(22);
  dialog.setFont(font);
  const DialogBaseUnits larger = BaseUnitsOf(font);
  EXPECT_EQ(MapDialogRect(dialog, 4, 8, 0, 0).topLeft(), QPoint(larger.x, larger.y))
      << "a larger font gives larger units";
  EXPECT_GT(larger.x, units.x);
}

}  // namespace
}  // namespace dv

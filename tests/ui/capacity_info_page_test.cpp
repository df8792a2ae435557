// The Capacity Info page on drives of a simulated bay: the list's rows, the totals from the byte
// sums, and the pie read from its pixels.
#include <gtest/gtest.h>

#include <QFrame>
#include <QLineEdit>
#include <QTreeWidget>

#include "support/page_rig.h"
#include "ui/capacity_info_page.h"

namespace dv {
namespace {

// Each disk has its own serial number: volumes are matched to disks by their identify data.
std::string Disk(int index) {
  return R"({"index": )" + std::to_string(index) +
         R"(, "smart": {}, "identify": {"model": "DISK", "serial": "S)" + std::to_string(index) +
         R"(", "cylinders": 1024, "heads": 16, "sectorsPerTrack": 63}})";
}

std::string Volume(const char* root, int drive, uint64_t total, uint64_t free) {
  return std::string(R"({"root": ")") + root + R"(", "drive": )" + std::to_string(drive) +
         R"(, "totalBytes": )" + std::to_string(total) + R"(, "freeBytes": )" +
         std::to_string(free) + "}";
}

TEST(PercentText, PutsTheSignBeforeTheNumber) {
  EXPECT_EQ(PercentText(45), "%45");
  EXPECT_EQ(PercentText(0), "%0");
  EXPECT_EQ(PercentText(100), "%100");
}

QStringList Row(const QTreeWidget& list, int row) {
  QStringList cells;
  for (int column = 0; column < list.columnCount(); ++column)
    cells << list.topLevelItem(row)->text(column);
  return cells;
}

TEST(CPPCapInfo, ListsEachVolumeAndTotalsTheBytesNotTheRows) {
  test::PageRig rig("{\"drives\": [" + Disk(0) + ", " + Disk(1) + "], \"volumes\": [" +
                    Volume("C:\\\\", 0, 2000000000, 1500000000) + ", " +
                    Volume("D:\\\\", 0, 1000000000, 1) + "]}");
  CPPCapInfo page(rig.table());
  test::ShowPage(page);
  const QTreeWidget& list = *page.volumeList;
  ASSERT_EQ(list.columnCount(), 6);
  const QStringList headings = {"Part.", "Used", "Free", "Total", "%Used", "%Free"};
  const int widths[] = {36, 40, 36, 40, 47, 50};
  for (int column = 0; column < 6; ++column) {
    EXPECT_EQ(list.headerItem()->text(column), headings[column]);
    // At least its own width; wider where the desktop's font needs more for what it shows.
    EXPECT_GE(list.columnWidth(column), widths[column]) << headings[column].toStdString();
  }

  ASSERT_EQ(list.topLevelItemCount(), 2);
  EXPECT_EQ(Row(list, 0), QStringList({"C:\\", "500", "1500", "2000", "%25", "%75"}));
  EXPECT_EQ(Row(list, 1), QStringList({"D:\\", "999", "0", "1000", "%99", "%1"}));
  EXPECT_EQ(page.usedEdit->text(), "1499") << "1 499 999 999 bytes, not 500 + 999";
  EXPECT_EQ(page.freeEdit->text(), "1500");
  EXPECT_EQ(page.totalEdit->text(), "3000");
  EXPECT_EQ(page.usedPercentEdit->text(), "49");
  EXPECT_EQ(page.freePercentEdit->text(), "51");

  page.ShowCapacity(1);
  EXPECT_EQ(list.topLevelItemCount(), 0) << "a drive without volumes";
  EXPECT_EQ(page.usedEdit->text(), "0");
  EXPECT_EQ(page.freeEdit->text(), "0");
  EXPECT_EQ(page.totalEdit->text(), "0");
  EXPECT_EQ(page.usedPercentEdit->text(), "0");
  EXPECT_EQ(page.freePercentEdit->text(), "100");
}

TEST(CPPCapInfo, BeforeItsFirstShowingOnlyTheFieldsChange) {
  test::PageRig rig("{\"drives\": [" + Disk(0) + ", " + Disk(1) + "], \"volumes\": [" +
                    Volume("C:\\\\", 1, 4000000, 1000000) + "]}");
  CPPCapInfo page(rig.table());
  page.ShowCapacity(1);
  EXPECT_EQ(page.usedPercent, 75);
  EXPECT_EQ(page.totalMB, 4);
  EXPECT_EQ(page.totalEdit->text(), "0") << "the controls wait";
  EXPECT_EQ(page.volumeList->topLevelItemCount(), 0);
  test::ShowPage(page);
  EXPECT_EQ(page.totalEdit->text(), "0") << "no window open: drive 0 is shown";
}

// The pie seen from above: the top layer is the ellipse (300, 32) to (420, 77), centre
// (359.5, 54); a point in each quarter, clear of the outlines.
enum Colour { RED, BLUE, OTHER };
Colour At(const QImage& image, int x, int y) {
  switch (image.pixel(x, y) & 0xFFFFFF) {
    case 0xFF0000:
      return RED;
    case 0x0000FF:
      return BLUE;
    default:
      return OTHER;
  }
}

// The rim is striped with the layers' black outlines: the colour that shows most around a point.
Colour AroundOf(const QImage& image, int x, int y) {
  int red = 0, blue = 0;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const Colour colour = At(image, x + dx, y + dy);
      red += colour == RED;
      blue += colour == BLUE;
    }
  if (red + blue < 8) return OTHER;
  return red > blue ? RED : BLUE;
}

TEST(CPPCapInfo, DrawsTheFreeShareBlueCounterclockwiseFromTheBottom) {
  const struct {
    int drive;
    int freePercent;
    Colour lowerRight, upperRight, upperLeft, lowerLeft;
  } cases[] = {
      {0, 25, BLUE, RED, RED, RED},
      {1, 50, BLUE, BLUE, RED, RED},
      {2, 0, RED, RED, RED, RED},
      {3, 100, BLUE, BLUE, BLUE, BLUE},
  };
  test::PageRig rig("{\"drives\": [" + Disk(0) + ", " + Disk(1) + ", " + Disk(2) + ", " + Disk(3) +
                    "], \"volumes\": [" + Volume("C:\\\\", 0, 100, 25) + ", " +
                    Volume("D:\\\\", 1, 100, 50) + ", " + Volume("E:\\\\", 2, 100, 0) + ", " +
                    Volume("F:\\\\", 3, 100, 100) + "]}");
  CPPCapInfo page(rig.table());
  test::ShowPage(page);
  for (const auto& c : cases) {
    page.ShowCapacity(c.drive);
    ASSERT_EQ(page.freePercent, c.freePercent);
    const QImage image = page.grab().toImage();
    EXPECT_EQ(At(image, 390, 66), c.lowerRight) << c.freePercent << " % free";
    EXPECT_EQ(At(image, 390, 42), c.upperRight) << c.freePercent << " % free";
    EXPECT_EQ(At(image, 330, 42), c.upperLeft) << c.freePercent << " % free";
    EXPECT_EQ(At(image, 330, 66), c.lowerLeft) << c.freePercent << " % free";
    // The rim under the front edge shows the lower layers in the colour of the slice above.
    EXPECT_EQ(AroundOf(image, 320, 95), c.lowerLeft) << c.freePercent << " % free";
    EXPECT_EQ(AroundOf(image, 400, 101), c.lowerRight) << c.freePercent << " % free";
    // The colour keys, inside their sunken frames.
    EXPECT_EQ(
        At(image, page.freeKey->geometry().center().x(), page.freeKey->geometry().center().y()),
        BLUE);
    EXPECT_EQ(
        At(image, page.usedKey->geometry().center().x(), page.usedKey->geometry().center().y()),
        RED);
    if (c.freePercent == 100) {
      // The used share's sliver, one pixel wide, runs down from the centre at x = 359: its
      // outline shows there, blue on either side.
      EXPECT_NE(At(image, 359, 66), BLUE);
      EXPECT_EQ(At(image, 355, 66), BLUE);
      EXPECT_EQ(At(image, 364, 66), BLUE);
    }
  }
}

}  // namespace
}  // namespace dv

// Capacity and geometry as the Drive Parameters page and the probe report them.
#include <gtest/gtest.h>

#include "engine/drive_geometry.h"

namespace dv {
namespace {

TEST(DriveGeometry, ChoosesGeometryOrLbaDisplayAndTruncatesTheCapacity) {
  struct Case {
    const char* what;
    uint16_t word53;
    uint16_t defaults[3];  // words 1, 3, 6
    uint16_t current[3];   // words 54, 55, 56
    uint32_t lba;
    DriveGeometry expected;
  };
  const Case cases[] = {
      {"large drive shown by LBA",
       1,
       {0, 0, 0},
       {16383, 16, 63},
       16383u * 16 * 63,
       {8455, true, 0, 0, 16514064}},
      {"528 MB drive", 1, {0, 0, 0}, {1024, 16, 63}, 1032192, {528, false, 1024, 16, 63}},
      {"LBA above the threshold, smaller geometry product",
       1,
       {0, 0, 0},
       {1024, 16, 63},
       20000000,
       {528, false, 1024, 16, 63}},
      {"current words not valid: defaults shown",
       0,
       {980, 10, 17},
       {1024, 16, 63},
       0,
       {85, false, 980, 10, 17}},
      {"no geometry at all", 0, {0, 0, 0}, {0, 0, 0}, 0, {0, false, 0, 0, 0}},
      // 1.4e11 MB does not fit the field (and converting it would be undefined): held at its top.
      {"geometry words of 65535",
       1,
       {0, 0, 0},
       {65535, 65535, 65535},
       0,
       {4294967295u, false, 65535, 65535, 65535}},
      {"the largest LBA count",
       1,
       {0, 0, 0},
       {16383, 16, 63},
       0xFFFFFFFFu,
       {2199023, true, 0, 0, 0xFFFFFFFFu}},
  };
  for (const Case& c : cases) {
    DriveRecord record;
    SetSectorWord(record.identify, 53, c.word53);
    SetSectorWord(record.identify, 1, c.defaults[0]);
    SetSectorWord(record.identify, 3, c.defaults[1]);
    SetSectorWord(record.identify, 6, c.defaults[2]);
    SetSectorWord(record.identify, 54, c.current[0]);
    SetSectorWord(record.identify, 55, c.current[1]);
    SetSectorWord(record.identify, 56, c.current[2]);
    SetSectorWord(record.identify, 60, static_cast<uint16_t>(c.lba & 0xFFFF));
    SetSectorWord(record.identify, 61, static_cast<uint16_t>(c.lba >> 16));
    DriveGeometry g = ComputeDriveGeometry(record);
    EXPECT_EQ(g.capacityMB, c.expected.capacityMB) << c.what;
    EXPECT_EQ(g.lbaDisplay, c.expected.lbaDisplay) << c.what;
    EXPECT_EQ(g.cylinders, c.expected.cylinders) << c.what;
    EXPECT_EQ(g.heads, c.expected.heads) << c.what;
    EXPECT_EQ(g.sectors, c.expected.sectors) << c.what;
  }
}

}  // namespace
}  // namespace dv

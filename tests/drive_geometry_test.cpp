// Capacity and geometry as the Drive Parameters page and the probe report them.
#include <gtest/gtest.h>

#include "engine/drive_geometry.h"

namespace dv {
namespace {

// Word 53 at 1 shows words 54-56, at 0 words 1, 3 and 6. Capacity is sectors × 512 / 1000000,
// truncated: 16514064 sectors make 8455200768 bytes, shown as 8455 MB, and 980 × 10 × 17 sectors
// make 85 MB. In LBA display the sectors field holds the LBA count and cylinders and heads are 0.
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
      // 1.4e11 MB: more than 32 bits hold, and a narrowing conversion would be undefined.
      {"geometry words of 65535",
       1,
       {0, 0, 0},
       {65535, 65535, 65535},
       0,
       {144108591106ull, false, 65535, 65535, 65535}},
      {"the largest LBA count",
       1,
       {0, 0, 0},
       {16383, 16, 63},
       0xFFFFFFFFu,
       {2199023, true, 0, 0, 0xFFFFFFFFu}},
  };
  // Words 60-61 carry the 32-bit LBA count, low half in word 60 and high half in word 61.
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

// Disks past 137 GB: words 60-61 stop at 0x0FFFFFFF sectors, and a drive with the 48-bit address
// feature set (word 83 bit 10, in a valid word 83) counts its sectors in words 100-103.
TEST(DriveGeometry, TheCapacityOfALargeDiskComesFromItsFortyEightBitSectorCount) {
  struct Case {
    const char* what;
    uint16_t word83;
    uint64_t sectors48;
    uint16_t word106;
    uint32_t logicalWords;  // words 117-118
    uint64_t capacityMB;
    uint64_t capacityBytes;
  };
  // 5860533168 × 512 = 3000592982016 bytes, shown as 3000592 MB.
  const uint64_t threeTB = 5860533168;  // a 3 TB disk's sectors
  // Word 83 counts only with bit 14 set and bit 15 clear, and then bit 10 selects words 100-103;
  // 0x7400 sets bits 14, 13, 12 and 10. Otherwise, or with a zero count, words 60-61 give
  // 268435455 × 512 bytes, 137438 MB. Word 106 as 0x5000 is valid with bit 12 set, so words
  // 117-118 give 2048 words, 4096 bytes a sector: 732566646 × 4096 is again 3000592 MB.
  const Case cases[] = {
      {"a 3 TB disk", 0x7400, threeTB, 0, 0, 3000592, threeTB * 512},
      {"word 83 without bit 10: words 60-61 as before", 0x7000, threeTB, 0, 0, 137438,
       0x0FFFFFFFull * 512},
      {"word 83 not valid (bit 15 set)", 0xFFFF, threeTB, 0, 0, 137438, 0x0FFFFFFFull * 512},
      {"word 83 not valid (bit 14 clear)", 0x0400, threeTB, 0, 0, 137438, 0x0FFFFFFFull * 512},
      {"48-bit feature set but no count", 0x7400, 0, 0, 0, 137438, 0x0FFFFFFFull * 512},
      // 4096-byte logical sectors (word 106 bit 12), 2048 words each.
      {"a disk of 4 KiB sectors", 0x7400, 732566646, 0x5000, 2048, 3000592, 732566646ull * 4096},
      {"word 106 not valid", 0x7400, threeTB, 0x1000, 2048, 3000592, threeTB * 512},
  };
  // Every case shares the same older words, geometry 16383 × 16 × 63 and words 60-61 at
  // 0x0FFFFFFF, so only words 83, 100-103, 106 and 117-118 vary.
  for (const Case& c : cases) {
    DriveRecord record;
    SetSectorWord(record.identify, 53, 1);
    SetSectorWord(record.identify, 54, 16383);
    SetSectorWord(record.identify, 55, 16);
    SetSectorWord(record.identify, 56, 63);
    SetSectorWord(record.identify, 60, 0xFFFF);
    SetSectorWord(record.identify, 61, 0x0FFF);
    SetSectorWord(record.identify, 83, c.word83);
    for (int n = 0; n < 4; ++n)
      SetSectorWord(record.identify, 100 + n, static_cast<uint16_t>(c.sectors48 >> (16 * n)));
    SetSectorWord(record.identify, 106, c.word106);
    SetSectorWord(record.identify, 117, static_cast<uint16_t>(c.logicalWords & 0xFFFF));
    SetSectorWord(record.identify, 118, static_cast<uint16_t>(c.logicalWords >> 16));
    DriveGeometry g = ComputeDriveGeometry(record);
    EXPECT_EQ(g.capacityMB, c.capacityMB) << c.what;
    EXPECT_EQ(DriveCapacityBytes(record), c.capacityBytes) << c.what;
    // What the page shows beside it stays the older words' LBA count.
    EXPECT_TRUE(g.lbaDisplay) << c.what;
    // The sectors row keeps the 0x0FFFFFFF of words 60-61 even when the capacity comes from the
    // 48-bit count.
    EXPECT_EQ(g.sectors, 0x0FFFFFFFu) << c.what;
  }
}

// Words 60-61 give 2 × 65536 = 131072 sectors, more than 130 × 16 × 63 = 131040, yet the page
// keeps the geometry; the capacity uses words 100-101: 131072 × 512 = 67108864 bytes, 67 MB.
TEST(DriveGeometry, ASmallDiskWithTheFortyEightBitFeatureSetCountsItsWholeSectors) {
  // QEMU's 64 MiB disk: 130 × 16 × 63 sectors of geometry, 131072 addressable.
  DriveRecord record;
  SetSectorWord(record.identify, 53, 1);
  SetSectorWord(record.identify, 54, 130);
  SetSectorWord(record.identify, 55, 16);
  SetSectorWord(record.identify, 56, 63);
  SetSectorWord(record.identify, 60, 0);
  SetSectorWord(record.identify, 61, 2);
  SetSectorWord(record.identify, 83, 0x7400);
  SetSectorWord(record.identify, 100, 0);
  SetSectorWord(record.identify, 101, 2);
  DriveGeometry g = ComputeDriveGeometry(record);
  EXPECT_FALSE(g.lbaDisplay);
  EXPECT_EQ(g.cylinders, 130u) << "the geometry rows are unchanged";
  EXPECT_EQ(g.capacityMB, 67u) << "131072 sectors of 512 bytes";
  EXPECT_EQ(DriveCapacityBytes(record), 131072u * 512);
  // Without LBA a drive's size is its geometry.
  DriveRecord chs;
  SetSectorWord(chs.identify, 1, 980);
  SetSectorWord(chs.identify, 3, 10);
  SetSectorWord(chs.identify, 6, 17);
  EXPECT_EQ(DriveCapacityBytes(chs), 980u * 10 * 17 * 512);
}

}  // namespace
}  // namespace dv

#include "engine/drive_geometry.h"

#include <limits>

namespace dv {
namespace {

constexpr uint64_t LARGEST = std::numeric_limits<uint64_t>::max();

// Word 83 and word 106 are valid only with bit 14 set and bit 15 clear; an older drive may hold
// anything there.
bool WordIsValid(uint16_t word) {
  return (word & 0xC000) == 0x4000;
}

uint64_t Sectors48(const DriveRecord& record) {
  uint64_t count = 0;
  for (int n = 103; n >= 100; --n) count = count << 16 | record.Word(n);
  return count;
}

uint32_t Sectors28(const DriveRecord& record) {
  return record.Word(60) | (static_cast<uint32_t>(record.Word(61)) << 16);
}

// The user-addressable sectors: words 60-61 stop at 0x0FFFFFFF (137 GB), so a drive that has the
// 48-bit address feature set (word 83 bit 10) gives its count in words 100-103.
uint64_t AddressableSectors(const DriveRecord& record) {
  const uint16_t word83 = record.Word(83);
  if (WordIsValid(word83) && (word83 & 0x0400))
    if (const uint64_t count = Sectors48(record)) return count;
  return Sectors28(record);
}

// Bytes per logical sector: 512, unless word 106 says the drive's are longer (bit 12), when words
// 117-118 give their length in 16-bit words.
uint64_t LogicalSectorBytes(const DriveRecord& record) {
  const uint16_t word106 = record.Word(106);
  if (!WordIsValid(word106) || !(word106 & 0x1000)) return SECTOR_SIZE;
  const uint64_t words = record.Word(117) | (static_cast<uint64_t>(record.Word(118)) << 16);
  return words >= SECTOR_SIZE / 2 ? 2 * words : SECTOR_SIZE;
}

uint64_t Product(uint64_t a, uint64_t b) {
  return (a != 0 && b > LARGEST / a) ? LARGEST : a * b;
}

}  // namespace

uint64_t DriveCapacityBytes(const DriveRecord& record) {
  if (record.IsNvme()) return NvmeCapacityBytes(record.nvme);
  if (const uint64_t sectors = AddressableSectors(record))
    return Product(sectors, LogicalSectorBytes(record));
  // A drive without LBA addressing: its geometry is all there is.
  const DriveGeometry geometry = ComputeDriveGeometry(record);
  return static_cast<uint64_t>(geometry.cylinders) * geometry.heads * geometry.sectors *
         SECTOR_SIZE;
}

DriveGeometry ComputeDriveGeometry(const DriveRecord& record) {
  DriveGeometry geometry;
  if (record.IsNvme()) {
    // A namespace has no cylinders or heads: it is shown by its LBA count, as a large ATA drive.
    geometry.lbaDisplay = true;
    geometry.sectors = record.nvme.namespaceBlocks;
    geometry.capacityMB = DriveCapacityBytes(record) / 1000000;
    return geometry;
  }
  // Word 53 bit 0 says whether the current geometry words are valid.
  bool current = record.Word(53) & 0x0001;
  uint32_t c = record.Word(current ? 54 : 1);
  uint32_t h = record.Word(current ? 55 : 3);
  uint32_t s = record.Word(current ? 56 : 6);
  uint32_t lba = Sectors28(record);
  double product = static_cast<double>(s) * h * c;
  // A drive with the 48-bit feature set tells its true size by its sector count, whichever way
  // its size is shown; the geometry and the LBA count shown stay those of the older words.
  const uint16_t word83 = record.Word(83);
  const bool count48 = WordIsValid(word83) && (word83 & 0x0400) && Sectors48(record) != 0;

  if (lba > LBA_DISPLAY_THRESHOLD && product >= LBA_DISPLAY_THRESHOLD) {
    geometry.lbaDisplay = true;
    geometry.sectors = lba;
    geometry.capacityMB = static_cast<uint64_t>(lba * 0.000512);
  } else {
    geometry.cylinders = c;
    geometry.heads = h;
    geometry.sectors = s;
    geometry.capacityMB = static_cast<uint64_t>(product * 0.000512);
  }
  if (count48) geometry.capacityMB = DriveCapacityBytes(record) / 1000000;
  return geometry;
}

}  // namespace dv

#include "engine/drive_geometry.h"

#include <limits>

namespace dv {
namespace {

// Millions of bytes in `sectors` 512-byte sectors, truncated. Held at the largest number the field
// takes: sixteen-bit geometry words can multiply to more (65535 of each is 1.4e11 MB), which no
// real drive reports, and a conversion out of range would be undefined.
uint32_t CapacityMB(double sectors) {
  const double megabytes = sectors * 0.000512;
  constexpr double kLargest = std::numeric_limits<uint32_t>::max();
  return megabytes >= kLargest ? std::numeric_limits<uint32_t>::max()
                               : static_cast<uint32_t>(megabytes);
}

}  // namespace

DriveGeometry ComputeDriveGeometry(const DriveRecord& record) {
  // Word 53 bit 0 says whether the current geometry words are valid.
  bool current = record.Word(53) & 0x0001;
  uint32_t c = record.Word(current ? 54 : 1);
  uint32_t h = record.Word(current ? 55 : 3);
  uint32_t s = record.Word(current ? 56 : 6);
  uint32_t lba = record.Word(60) | (static_cast<uint32_t>(record.Word(61)) << 16);
  double product = static_cast<double>(s) * h * c;

  DriveGeometry geometry;
  if (lba > LBA_DISPLAY_THRESHOLD && product >= LBA_DISPLAY_THRESHOLD) {
    geometry.lbaDisplay = true;
    geometry.sectors = lba;
    geometry.capacityMB = CapacityMB(lba);
  } else {
    geometry.cylinders = c;
    geometry.heads = h;
    geometry.sectors = s;
    geometry.capacityMB = CapacityMB(product);
  }
  return geometry;
}

}  // namespace dv

#include "engine/drive_geometry.h"

namespace dv {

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
    geometry.capacityMB = static_cast<uint32_t>(lba * 0.000512);
  } else {
    geometry.cylinders = c;
    geometry.heads = h;
    geometry.sectors = s;
    geometry.capacityMB = static_cast<uint32_t>(static_cast<double>(s) * h * c * 0.000512);
  }
  return geometry;
}

}  // namespace dv

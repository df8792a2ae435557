// What the Drive Parameters page shows of a drive's size: capacity in millions of bytes and
// either the geometry or, for a large drive, the LBA sector count.
#pragma once

#include <cstdint>

#include "engine/drive_table.h"

namespace dv {

// 8.4 billion bytes in 512-byte sectors: above it a drive is shown by its LBA count.
inline constexpr uint32_t LBA_DISPLAY_THRESHOLD = 16406250;

struct DriveGeometry {
  uint32_t capacityMB = 0;  // held at 4294967295 for geometry words beyond any real drive
  bool lbaDisplay = false;  // cylinders and heads then 0, sectors the LBA count
  uint32_t cylinders = 0;
  uint32_t heads = 0;
  uint32_t sectors = 0;
};

DriveGeometry ComputeDriveGeometry(const DriveRecord& record);

}  // namespace dv

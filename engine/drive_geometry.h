// What the Drive Parameters page shows of a drive's size: capacity in millions of bytes and
// either the geometry or, for a large drive, the LBA sector count.
#pragma once

#include <cstdint>

#include "engine/drive_table.h"

namespace dv {

// 8.4 billion bytes in 512-byte sectors: above it a drive is shown by its LBA count.
inline constexpr uint32_t LBA_DISPLAY_THRESHOLD = 16406250;

struct DriveGeometry {
  uint64_t capacityMB = 0;
  bool lbaDisplay = false;  // cylinders and heads then 0, sectors the LBA count
  uint32_t cylinders = 0;
  uint32_t heads = 0;
  uint64_t sectors = 0;
};

// A drive's geometry words and capacity.
DriveGeometry ComputeDriveGeometry(const DriveRecord& record);

// The capacity in bytes: the drive's user-addressable sectors (the 48-bit count where it has that
// feature set, else words 60-61) times its logical sector size. Held at the largest 64-bit
// value.
uint64_t DriveCapacityBytes(const DriveRecord& record);

}  // namespace dv

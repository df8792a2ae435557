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

// An ATA drive's geometry words and capacity; an NVMe drive's namespace, shown by its LBA count.
DriveGeometry ComputeDriveGeometry(const DriveRecord& record);

// The capacity in bytes: for an ATA drive its user-addressable sectors (the 48-bit count where
// the drive has that feature set, else words 60-61) times its logical sector size, for an NVMe
// drive the size of its namespace. Held at the largest 64-bit value.
uint64_t DriveCapacityBytes(const DriveRecord& record);

}  // namespace dv

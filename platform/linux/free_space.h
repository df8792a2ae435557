// Size and free space of a mounted filesystem, as the engine measures volumes.
#pragma once

#include <string>

#include "platform/device_platform.h"

namespace dv::linuxdev {

// total = blocks × fragment size, free = all free blocks (including those reserved for root)
// × fragment size. False when the filesystem cannot be asked.
bool QueryFreeSpace(const std::string& mountPoint, platform::FreeSpace& space);

}  // namespace dv::linuxdev

// The drive list: which device node stands at each of the four drive positions.
#pragma once

#include <string>
#include <vector>

namespace dv::linuxdev {

// /dev/sda, /dev/sdb, /dev/sdc, /dev/sdd.
std::vector<std::string> DefaultDriveList();

}  // namespace dv::linuxdev

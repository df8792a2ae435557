// The drive list: which device node stands at each of the four drive positions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dv::linuxdev {

inline constexpr std::size_t MAX_DRIVE_POSITIONS = 4;

// /dev/sda, /dev/sdb, /dev/sdc, /dev/sdd.
std::vector<std::string> DefaultDriveList();

// Reads a comma-separated list of at most four devices; a bare name such as "sdb" means
// /dev/sdb. Nothing (and `error` set to a sentence for the user) when the list is unusable.
std::optional<std::vector<std::string>> ParseDriveList(std::string_view text, std::string& error);

}  // namespace dv::linuxdev

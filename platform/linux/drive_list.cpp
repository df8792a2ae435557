#include "platform/linux/drive_list.h"

namespace dv::linuxdev {

std::vector<std::string> DefaultDriveList() {
  return {"/dev/sda", "/dev/sdb", "/dev/sdc", "/dev/sdd"};
}

std::optional<std::vector<std::string>> ParseDriveList(std::string_view text, std::string& error) {
  std::vector<std::string> drives;
  std::size_t at = 0;
  while (true) {
    std::size_t end = text.find(',', at);
    std::string_view name = text.substr(at, end == std::string_view::npos ? text.npos : end - at);
    if (name.empty()) {
      error = "the drive list has an empty entry at position " + std::to_string(drives.size());
      return std::nullopt;
    }
    if (drives.size() == MAX_DRIVE_POSITIONS) {
      error = "the drive list names more than " + std::to_string(MAX_DRIVE_POSITIONS) +
              " devices; there are only positions 0 to 3";
      return std::nullopt;
    }
    drives.push_back(name.find('/') == std::string_view::npos ? "/dev/" + std::string(name)
                                                              : std::string(name));
    if (end == std::string_view::npos) return drives;
    at = end + 1;
  }
}

}  // namespace dv::linuxdev

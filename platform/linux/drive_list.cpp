#include "platform/linux/drive_list.h"

namespace dv::linuxdev {

std::vector<std::string> DefaultDriveList() {
  return {"/dev/sda", "/dev/sdb", "/dev/sdc", "/dev/sdd"};
}

}  // namespace dv::linuxdev

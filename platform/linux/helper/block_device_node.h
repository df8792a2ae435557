// The device node a caller names to the helper, found and opened so that only a whole disk's
// block device node, or an NVMe controller's character node, under /dev can be reached, whatever
// links or races the caller arranges: the path is resolved with the caller's own rights, then
// looked up beneath /dev without following any link, checked to be such a device (a block device
// that is not a partition), and only then opened, through the very node that was checked.
#pragma once

#include <sys/stat.h>

#include <string>
#include <variant>

#include "platform/linux/ata_helper_protocol.h"
#include "platform/unique_fd.h"

namespace dv::linuxdev {

// Why a node is not opened: the helper's exit code and a reason for the caller.
struct NodeRefusal {
  HelperExit exit;
  std::string reason;
};

// Why opening the node failed with `error`, told as the kernel told it unless the helper's own
// missing capability (`readAnyPermitted` false) explains a refusal.
NodeRefusal RefusalForOpenError(int error, bool readAnyPermitted);

class BlockDeviceNode {
 public:
  // Finds the node without opening it for reading and without any privilege.
  static std::variant<BlockDeviceNode, NodeRefusal> Locate(const std::string& path);

  // Opens the located node read-only (non-blocking), with CAP_DAC_READ_SEARCH in effect for the
  // open alone when it is permitted.
  std::variant<platform::UniqueFd, NodeRefusal> Open() const;

  // An NVMe controller (a character device), which takes NVMe admin commands alone.
  bool IsNvmeController() const { return S_ISCHR(status_.st_mode); }

 private:
  BlockDeviceNode(platform::UniqueFd node, struct stat status);
  platform::UniqueFd node_;  // an O_PATH descriptor: names the node, grants no access
  struct stat status_;
};

}  // namespace dv::linuxdev

/*
 * Tells an NVMe controller's character device from other character devices by the class the kernel
 * files it under.
 */
#include "platform/linux/helper/nvme_controller_node.h"

#include <stdlib.h>
#include <sys/sysmacros.h>

#include <memory>
#include <string>

namespace dv::linuxdev {

bool IsNvmeControllerDevice(dev_t device) {
  // For device 240:0 this is "/sys/dev/char/240:0/subsystem", a link to the device's class
  // directory.
  const std::string subsystem = "/sys/dev/char/" + std::to_string(major(device)) + ":" +
                                std::to_string(minor(device)) + "/subsystem";
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(subsystem.c_str(), nullptr),
                                                       &std::free);
  // Only an exact resolved path of "/sys/class/nvme" counts. A missing entry makes `realpath`
  // return null, which gives false.
  return resolved && std::string(resolved.get()) == "/sys/class/nvme";
}

}  // namespace dv::linuxdev

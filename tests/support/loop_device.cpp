#include "support/loop_device.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/run_process.h"

namespace dv::test {

LoopDevice::LoopDevice(const TempDir& dir) {
  if (::geteuid() != 0) {
    problem_ = "making a loop device needs root";
    return;
  }
  if (!std::filesystem::exists("/dev/loop-control")) {
    problem_ = "no loop device support";
    return;
  }
  std::string image = dir.File("loop.img");
  std::ofstream(image).close();
  std::filesystem::resize_file(image, 1 << 20);
  ProcessResult attached = RunProcess({"/sbin/losetup", "-f", "--show", image});
  if (attached.exitCode != 0) {
    problem_ = "losetup failed: " + attached.err;
    return;
  }
  path_ = attached.out.substr(0, attached.out.find('\n'));
}

LoopDevice::~LoopDevice() {
  if (!path_.empty()) RunProcess({"/sbin/losetup", "-d", path_});
}

}  // namespace dv::test

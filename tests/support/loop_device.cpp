/*
 * Attaches a loop device to an image file in a test's directory, with one partition when asked
 * for, and keeps in problem_ the reason of the first step that fails.
 */
#include "support/loop_device.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/run_process.h"

namespace dv::test {

LoopDevice::LoopDevice(const TempDir& dir, bool partitioned) {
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
  // 4 << 20 bytes (4 MiB) for a partitioned image, 1 << 20 (1 MiB) otherwise.
  std::filesystem::resize_file(image, partitioned ? 4 << 20 : 1 << 20);
  if (partitioned &&
      RunProcess({"/sbin/sfdisk", "-q", image}, "label: dos\nstart=2048, type=83\n").exitCode !=
          0) {
    problem_ = "cannot write a partition table (sfdisk)";
    return;
  }
  std::vector<std::string> losetup = {"/sbin/losetup", "-f", "--show", image};
  // -P, placed right after the program, makes losetup scan the device for partitions; --show
  // prints the device name, whose first line becomes path_.
  if (partitioned) losetup.insert(losetup.begin() + 1, "-P");
  ProcessResult attached = RunProcess(losetup);
  if (attached.exitCode != 0) {
    problem_ = "losetup failed: " + attached.err;
    return;
  }
  path_ = attached.out.substr(0, attached.out.find('\n'));
  if (!partitioned) return;
  // Partitions of a loop device may show up late, or only once asked for.
  std::string partition = path_ + "p1";
  // Up to 50 rounds of 100 ms, about five seconds, each asking partx to update the partitions.
  for (int i = 0; i < 50 && !std::filesystem::exists(partition); ++i) {
    RunProcess({"/usr/bin/partx", "-u", path_});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (std::filesystem::exists(partition))
    partition_ = partition;
  else
    problem_ = "the loop device shows no partition";
}

LoopDevice::~LoopDevice() {
  // Also detaches a device whose partition never showed up, since path_ is set by then.
  if (!path_.empty()) RunProcess({"/sbin/losetup", "-d", path_});
}

}  // namespace dv::test

// The kernel's mount table (/proc/self/mountinfo) as the Linux backend reads it, and the volume
// list it makes from it: parsed, matched to block devices of a small sysfs tree made for the run,
// and each listed volume opened as the engine opens it, to be traced to the disks beneath.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/linux/linux_platform.h"
#include "platform/linux/mountinfo.h"
#include "platform/linux/volume_list.h"

namespace {

namespace fs = std::filesystem;

// A sysfs tree with a partitioned disk, a loop device and a device-mapper volume on a partition,
// made once per process and removed at its end.
class SysfsTree {
 public:
  SysfsTree() {
    std::string pattern = (fs::temp_directory_path() / "dv-fuzz-sysfs.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    root_ = pattern;
    Device("pci0000:00/ata1/host0/block/sda", "sda", "8:0");
    Device("pci0000:00/ata1/host0/block/sda/sda1", "sda1", "8:1", true);
    Device("pci0000:00/ata1/host0/block/sda/sda2", "sda2", "8:2", true);
    Device("virtual/block/loop0", "loop0", "7:0");
    Device("virtual/block/dm-0", "dm-0", "253:0");
    fs::create_directory_symlink("../../../../../class/block/sda2",
                                 root_ / "devices/virtual/block/dm-0/slaves/sda2");
  }
  ~SysfsTree() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  std::string root() const { return root_.string(); }

 private:
  void Device(const std::string& path, const std::string& name, const std::string& number,
              bool partition = false) {
    fs::path device = root_ / "devices" / path;
    fs::create_directories(device / "slaves");
    std::ofstream(device / "dev") << number << "\n";
    if (partition) std::ofstream(device / "partition") << "1\n";
    fs::create_directories(root_ / "class/block");
    fs::create_directories(root_ / "dev/block");
    fs::create_directory_symlink(device, root_ / "class/block" / name);
    fs::create_directory_symlink(device, root_ / "dev/block" / number);
  }
  fs::path root_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace dv::linuxdev;
  static SysfsTree tree;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<MountEntry> mounts = ParseMountInfo(text);
  BlockSysfs sysfs(tree.root());
  ListBlockVolumes(mounts, sysfs);

  // The whole backend, reading the table from a file in memory as it reads the kernel's.
  int fd = ::memfd_create("mountinfo", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (::write(fd, data, size) == static_cast<ssize_t>(size)) {
    LinuxPlatform platform({}, {"/proc/self/fd/" + std::to_string(fd), tree.root()});
    for (const std::string& root : platform.LogicalDriveStrings())
      platform.OpenChannel(dv::platform::ChannelTarget::Volume(root));
  }
  ::close(fd);
  return 0;
}

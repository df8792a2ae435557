#include "platform/linux/helper/block_device_node.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/linux/helper/nvme_controller_node.h"
#include "platform/linux/helper/process_capabilities.h"

namespace dv::linuxdev {

using platform::UniqueFd;

namespace {

constexpr char kDev[] = "/dev/";

NodeRefusal Refuse(std::string reason) {
  return {HelperExit::DeviceRefused, std::move(reason)};
}

// Only a whole disk is taken: a partition names a piece of a drive, not a drive, and the
// monitor never sends one. The kernel tells which a block device is in its sysfs entry.
std::optional<NodeRefusal> RefuseUnlessWholeDisk(dev_t device) {
  const std::string entry =
      "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
  struct stat info {};
  if (::stat(entry.c_str(), &info) != 0)
    return NodeRefusal{HelperExit::IoError, "cannot tell whether it is a whole disk: " + entry +
                                                ": " + std::strerror(errno)};
  if (::stat((entry + "/partition").c_str(), &info) == 0)
    return Refuse("a partition, not a whole disk");
  if (errno != ENOENT)
    return NodeRefusal{HelperExit::IoError, "cannot tell whether it is a whole disk: " + entry +
                                                "/partition: " + std::strerror(errno)};
  return std::nullopt;
}

}  // namespace

NodeRefusal RefusalForOpenError(int error, bool readAnyPermitted) {
  switch (error) {
    case EACCES:
      // Without the capability the helper reads only what the caller may; that is the reason.
      if (!readAnyPermitted)
        return {HelperExit::PermissionRefused,
                "it may not open the device (it lacks CAP_DAC_READ_SEARCH)"};
      [[fallthrough]];
    case EPERM:
      // With it, the refusal comes from elsewhere (a device cgroup, a security module): say
      // what the kernel said rather than guess.
      return {HelperExit::PermissionRefused,
              std::string("the kernel refused to open it: ") + std::strerror(error)};
    case ENXIO:
    case ENODEV:
      return {HelperExit::NoSuchDevice, ""};
    case ENOMEDIUM:
      return {HelperExit::NotThisProtocol, "no medium"};
    case ENOENT:
      return {HelperExit::IoError, "/proc is not mounted"};
    default:
      return {HelperExit::IoError, std::strerror(error)};
  }
}

BlockDeviceNode::BlockDeviceNode(UniqueFd node, struct stat status)
    : node_(std::move(node)), status_(status) {}

std::variant<BlockDeviceNode, NodeRefusal> BlockDeviceNode::Locate(const std::string& path) {
  if (path.empty() || path.front() != '/' || path.size() >= PATH_MAX)
    return Refuse("a device is named by its absolute path");
  // Resolved with the caller's rights alone (no capability is in effect yet), so that the
  // answer tells nothing about places the caller cannot look into; and for the same reason one
  // reason covers every path that does not resolve, or resolves outside /dev.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                       &std::free);
  std::string real = resolved ? resolved.get() : "";
  if (real.size() <= std::strlen(kDev) || real.compare(0, std::strlen(kDev), kDev) != 0)
    return Refuse("not a device node under /dev");

  UniqueFd dev(::open(kDev, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dev)
    return NodeRefusal{HelperExit::IoError,
                       std::string("/dev cannot be opened: ") + std::strerror(errno)};
  // Looked up again beneath /dev, following no link at all: whatever was swapped in since the
  // path was resolved, only a node that lies under /dev itself can be reached.
  open_how how{};
  how.flags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  std::string relative = real.substr(std::strlen(kDev));
  UniqueFd node(
      static_cast<int>(::syscall(SYS_openat2, dev.get(), relative.c_str(), &how, sizeof how)));
  if (!node) {
    if (errno == ENOENT || errno == ENOTDIR) return NodeRefusal{HelperExit::NoSuchDevice, ""};
    if (errno == ENOSYS)
      return NodeRefusal{HelperExit::IoError, "the kernel is too old (no openat2, Linux 5.6)"};
    return Refuse("not a device node under /dev (it changed while it was checked)");
  }
  struct stat status {};
  if (::fstat(node.get(), &status) != 0)
    return NodeRefusal{HelperExit::IoError, std::string("fstat: ") + std::strerror(errno)};
  if (S_ISBLK(status.st_mode)) {
    if (std::optional<NodeRefusal> refusal = RefuseUnlessWholeDisk(status.st_rdev)) return *refusal;
  } else if (!(S_ISCHR(status.st_mode) && IsNvmeControllerDevice(status.st_rdev))) {
    return Refuse("not a block device or an NVMe controller");
  }
  return BlockDeviceNode(std::move(node), status);
}

std::variant<UniqueFd, NodeRefusal> BlockDeviceNode::Open() const {
  // Opening through the O_PATH descriptor reaches the very inode that was checked: no name is
  // looked up again.
  std::string self = "/proc/self/fd/" + std::to_string(node_.get());
  UniqueFd fd;
  int error = 0;
  {
    RaisedCapability readAny(CAP_DAC_READ_SEARCH);
    fd = UniqueFd(::open(self.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    error = errno;
  }
  if (!fd) return RefusalForOpenError(error, CapabilityPermitted(CAP_DAC_READ_SEARCH));
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0 || (opened.st_mode & S_IFMT) != (status_.st_mode & S_IFMT) ||
      opened.st_dev != status_.st_dev || opened.st_ino != status_.st_ino ||
      opened.st_rdev != status_.st_rdev)
    return Refuse("the device changed while it was opened");
  return fd;
}

}  // namespace dv::linuxdev

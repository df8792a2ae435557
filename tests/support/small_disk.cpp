/*
 * Mounts a tmpfs of a fixed size on a test directory, fills it to provoke ENOSPC, and lazily
 * unmounts it when destroyed.
 */
#include "support/small_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/unique_fd.h"

namespace dv::test {

SmallDisk::SmallDisk(const std::string& dir, std::size_t bytes) : dir_(dir) {
  if (::geteuid() != 0) {
    problem_ = "mounting a filesystem needs root";
    return;
  }
  std::error_code ignored;
  // A failure here is left to mount, which then reports it.
  std::filesystem::create_directories(dir_, ignored);
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (::mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    problem_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH unmounts even while a file on it is still open; the filler file goes away with the
  // tmpfs.
  if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
}

bool SmallDisk::Fill() {
  platform::UniqueFd fd(
      ::open((dir_ + "/.filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  if (!fd) return false;
  std::vector<char> block(4096, 'f');
  for (;;) {
    ssize_t written = ::write(fd.get(), block.data(), block.size());
    if (written < 0 && errno == EINTR) continue;
    // ENOSPC is the one error that counts as full; a short write is not treated as an error, so
    // the next write hits ENOSPC.
    if (written < 0) return errno == ENOSPC;
    if (written == 0) return false;
  }
}

}  // namespace dv::test

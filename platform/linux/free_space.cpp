/*
 * Measures a mounted filesystem's total size and free space through `statvfs`.
 */
#include "platform/linux/free_space.h"

#include <sys/statvfs.h>

namespace dv::linuxdev {

bool QueryFreeSpace(const std::string& mountPoint, platform::FreeSpace& space) {
  struct statvfs figures {};
  // An empty mount point is rejected without a system call; on false, `space` is left untouched.
  if (mountPoint.empty() || statvfs(mountPoint.c_str(), &figures) != 0) return false;
  // A zero fragment size falls back to the block size.
  uint64_t fragment = figures.f_frsize ? figures.f_frsize : figures.f_bsize;
  // Widening before multiplying keeps the byte count in 64 bits.
  space.totalBytes = static_cast<uint64_t>(figures.f_blocks) * fragment;
  space.totalFreeBytes = static_cast<uint64_t>(figures.f_bfree) * fragment;
  return true;
}

}  // namespace dv::linuxdev

#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>

namespace dv::platform {

InstanceLock InstanceLock::Acquire(const std::string& stateDir) {
  // Without a usable state directory there is nowhere to meet another copy.
  if (stateDir.empty()) return {Outcome::Failed, {}, "no usable state directory"};
  std::string path = stateDir + "/" + INSTANCE_LOCK_FILE_NAME;
  // Close-on-exec: a program the monitor starts (a browser for a web address) must not inherit
  // the descriptor, or the lock would outlive the monitor and refuse the next start.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return {Outcome::Failed, {}, "cannot open " + path + ": " + std::strerror(errno)};
  int result;
  do {
    result = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return {Outcome::Acquired, std::move(fd), {}};
  if (errno == EWOULDBLOCK) return {Outcome::HeldByAnother, {}, {}};
  return {Outcome::Failed, {}, "cannot lock " + path + ": " + std::strerror(errno)};
}

}  // namespace dv::platform

// Keeps a second monitor off a state directory: the running copy holds an advisory lock (flock)
// on a file there for as long as it lives, and a later copy finds it held. The kernel drops the
// lock however the holder ends, so a copy that crashed or was killed never blocks the next start.
#pragma once

#include <string>

#include "platform/unique_fd.h"

namespace dv::platform {

inline constexpr const char* INSTANCE_LOCK_FILE_NAME = "monitor.lock";

class InstanceLock {
 public:
  enum class Outcome {
    Acquired,       // this process is the one monitor of the directory until it ends
    HeldByAnother,  // another running process holds the lock
    Failed,         // the lock file cannot be made or locked; `error` says why
  };

  // Tries once, without waiting, to lock the lock file in `stateDir` (an existing directory;
  // empty, when there is no usable one, fails).
  static InstanceLock Acquire(const std::string& stateDir);

  Outcome outcome() const { return outcome_; }
  const std::string& error() const { return error_; }

 private:
  InstanceLock(Outcome outcome, UniqueFd fd, std::string error)
      : outcome_(outcome), fd_(std::move(fd)), error_(std::move(error)) {}

  Outcome outcome_;
  UniqueFd fd_;  // open, and locked, for as long as the lock is held
  std::string error_;
};

}  // namespace dv::platform

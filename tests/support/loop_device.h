// A loop block device over a small image file, for tests that need a real block device node
// under /dev (as root only); detached again at the end of the test.
#pragma once

#include <string>

#include "support/sim_fixture.h"

namespace dv::test {

class LoopDevice {
 public:
  explicit LoopDevice(const TempDir& dir);
  ~LoopDevice();
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;

  // "/dev/loopN", or empty when none could be made; `problem()` then says why.
  const std::string& path() const { return path_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string path_;
  std::string problem_;
};

}  // namespace dv::test

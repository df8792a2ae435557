// A loop block device over a small image file, for tests that need a real block device node
// under /dev (as root only); detached again at the end of the test.
#pragma once

#include <string>

#include "support/sim_fixture.h"

namespace dv::test {

class LoopDevice {
 public:
  // With `partitioned`, the image holds a partition table with one partition, whose node the
  // kernel makes beside the disk's.
  explicit LoopDevice(const TempDir& dir, bool partitioned = false);
  ~LoopDevice();
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;

  // "/dev/loopN", or empty when none could be made; `problem()` then says why.
  const std::string& path() const { return path_; }
  // "/dev/loopNp1" of a partitioned device; empty otherwise, or when it did not show up.
  const std::string& partition() const { return partition_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string path_;
  std::string partition_;
  std::string problem_;
};

}  // namespace dv::test

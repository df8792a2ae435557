// A small filesystem of its own (tmpfs) mounted on a directory of a test, which the test can fill
// up to see what a full disk does; unmounted at the end. Mounting needs root.
#pragma once

#include <cstddef>
#include <string>

namespace dv::test {

class SmallDisk {
 public:
  // Mounts a tmpfs of `bytes` on `dir`, which is made when missing.
  SmallDisk(const std::string& dir, std::size_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // Empty when the disk is mounted, else why not.
  const std::string& problem() const { return problem_; }
  // Takes up every free byte with a file of its own, so that the next write finds no room. False
  // when that did not end in "no space left".
  bool Fill();

 private:
  std::string dir_;
  std::string problem_;
  bool mounted_ = false;
};

}  // namespace dv::test

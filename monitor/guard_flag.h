// Holds one of the monitor's int guard flags at 1 while a modal window runs and clears it
// however the window ends; a flag left at 1 would keep that window from ever showing again.
#pragma once

#include <cstdint>

namespace dv {

class GuardFlag {
 public:
  explicit GuardFlag(int32_t& flag) : flag_(flag) { flag_ = 1; }
  ~GuardFlag() { flag_ = 0; }
  GuardFlag(const GuardFlag&) = delete;
  GuardFlag& operator=(const GuardFlag&) = delete;

 private:
  int32_t& flag_;
};

}  // namespace dv

// A clock that tells whatever time the test sets.
#pragma once

#include "platform/clock.h"

namespace dv::test {

class FixedClock : public platform::Clock {
 public:
  explicit FixedClock(platform::LocalTime time = {1998, 10, 23, 9, 5, 0}) : time_(time) {}
  platform::LocalTime Now() const override { return time_; }
  void Set(platform::LocalTime time) { time_ = time; }

 private:
  platform::LocalTime time_;
};

}  // namespace dv::test

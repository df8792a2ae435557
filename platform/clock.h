// The local time, from the system or, in tests, from a fixed value.
#pragma once

namespace dv::platform {

struct LocalTime {
  int year = 1970;  // four digits
  int month = 1;    // 1 to 12
  int day = 1;      // 1 to 31
  int hour = 0;     // 0 to 23
  int minute = 0;
  int second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() const = 0;
};

// The system's local time zone.
class SystemClock : public Clock {
 public:
  LocalTime Now() const override;
};

const Clock& DefaultClock();

}  // namespace dv::platform

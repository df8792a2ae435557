#include "engine/time_stamp.h"

#include <cstdio>
#include <cstring>

namespace dv {

std::string FormatTimeStamp(const platform::LocalTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%d:%02d %d/%d/%02d", t.hour, t.minute, t.month, t.day,
                ((t.year % 100) + 100) % 100);
  return text;
}

char* MakeTimeStamp(char* buffer, const platform::Clock& clock) {
  std::string text = FormatTimeStamp(clock.Now());
  std::memset(buffer, 0, TIME_STAMP_BUFFER_SIZE);
  std::memcpy(buffer, text.data(), std::min(text.size(), TIME_STAMP_BUFFER_SIZE - 1));
  return buffer;
}

}  // namespace dv

/*
 * Writes clock times as "H:MM M/D/YY" and reads that same form back. It also fills a fixed buffer
 * with the current stamp. Example: 9:05 on 7 March 2024 becomes "9:05 3/7/24".
 */
#include "engine/time_stamp.h"

#include <cstdio>
#include <cstring>

namespace dv {

std::string FormatTimeStamp(const platform::LocalTime& t) {
  char text[64];
  // The double modulo keeps the year non-negative: 2024 gives 24, -1 gives 99.
  std::snprintf(text, sizeof text, "%d:%02d %d/%d/%02d", t.hour, t.minute, t.month, t.day,
                ((t.year % 100) + 100) % 100);
  return text;
}

std::optional<platform::LocalTime> ParseTimeStamp(const std::string& text) {
  platform::LocalTime t;
  int year = 0;
  int used = 0;
  // %n counts the characters consumed, so any trailing text makes used differ from the size and is
  // rejected.
  if (std::sscanf(text.c_str(), "%2d:%2d %2d/%2d/%2d%n", &t.hour, &t.minute, &t.month, &t.day, &year,
                  &used) != 5 ||
      static_cast<std::size_t>(used) != text.size())
    return std::nullopt;
  if (t.hour > 23 || t.minute > 59 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 ||
      t.hour < 0 || t.minute < 0 || year < 0)
    return std::nullopt;
  // Two-digit years pivot at 70: "69" becomes 2069, "70" becomes 1970.
  t.year = year < 70 ? 2000 + year : 1900 + year;
  t.second = 0;
  return t;
}

char* MakeTimeStamp(char* buffer, const platform::Clock& clock) {
  std::string text = FormatTimeStamp(clock.Now());
  std::memset(buffer, 0, TIME_STAMP_BUFFER_SIZE);
  // The buffer is zeroed first and at most size - 1 bytes are copied, so the stamp is always
  // zero-terminated.
  std::memcpy(buffer, text.data(), std::min(text.size(), TIME_STAMP_BUFFER_SIZE - 1));
  return buffer;
}

}  // namespace dv

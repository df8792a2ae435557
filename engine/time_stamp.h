// The time stamp of a failure, as the history records it and the pages show it: the hour without
// a leading zero, two-digit minutes, a blank and month/day/two-digit year ("9:05 10/23/98").
// Formatted here, never by the locale, so that histories read the same everywhere.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/clock.h"

namespace dv {

inline constexpr std::size_t TIME_STAMP_BUFFER_SIZE = 256;

std::string FormatTimeStamp(const platform::LocalTime& time);

// A time stamp read back (seconds 0), or nothing when the text is not one. The two-digit year is
// taken as 1970 to 2069.
std::optional<platform::LocalTime> ParseTimeStamp(const std::string& text);

// Fills a buffer of TIME_STAMP_BUFFER_SIZE bytes with the current time stamp and a zero byte
// (zeros behind it) and returns it.
char* MakeTimeStamp(char* buffer, const platform::Clock& clock);

}  // namespace dv

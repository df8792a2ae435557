// How numbers travel through stored texts. Every reader and writer of a numeric setting uses
// these two, so that a value written by one part of the program reads the same in every other.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dv {

// The number a text starts with, read the way the C library's atoi does: leading white space,
// an optional sign, then digits up to the first non-digit. A text that does not start with a
// number reads 0 ("abc" → 0, "12abc" → 12, "" → 0). Numbers beyond the 32-bit range are held at
// its ends, where atoi itself would be undefined.
int32_t AtoiReading(std::string_view text);

// Signed decimal text without leading zeros or blanks: "0", "1", "-5", "23".
std::string DecimalText(int32_t value);

}  // namespace dv

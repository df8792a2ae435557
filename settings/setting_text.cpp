/*
 * Reads and writes the decimal texts of numeric settings: AtoiReading parses leniently and
 * saturates at the 32-bit ends, and DecimalText writes the form it reads back unchanged.
 */
#include "settings/setting_text.h"

#include <algorithm>
#include <limits>

namespace dv {
namespace {

bool IsCSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

int32_t AtoiReading(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Capping the magnitude at 2^31 keeps long digit runs from overflowing and still lets
  // "-2147483648" read exactly; "99999999999" stops at 2147483648 and clamps to 2147483647.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    magnitude = std::min<int64_t>(magnitude * 10 + (text[i] - '0'), kLimit);
  int64_t value = negative ? -magnitude : magnitude;
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

std::string DecimalText(int32_t value) {
  return std::to_string(value);
}

}  // namespace dv

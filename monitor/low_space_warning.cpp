#include "monitor/low_space_warning.h"

#include <algorithm>
#include <limits>

namespace dv {
namespace {

constexpr std::string_view NOT_AN_INTEGER = "Please enter an integer.";
constexpr std::string_view OUT_OF_RANGE = "Please enter an integer between %1 and %2.";

std::string FillPlaceholders(std::string_view text, int32_t first, int32_t second) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
      result += std::to_string(text[i + 1] == '1' ? first : second);
      ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}

}  // namespace

std::string LowSpaceMessage(std::string_view driveName, int32_t usedPercent,
                            std::string_view vendorName, int32_t discountPercent,
                            std::string_view vendorPhone) {
  std::string text = "Diskvigil has detected that your ";
  text += driveName;
  text += " drive has reached " + std::to_string(usedPercent) + "% of capacity.  ";
  text += "You may order a larger hard drive from ";
  text += vendorName;
  text += " at a " + std::to_string(discountPercent) + "% discount by calling ";
  text += vendorPhone;
  text += " or click below to go to their web site for the latest discount offerings.";
  return text;
}

WarnPercentInput ValidateWarnPercent(std::string_view text) {
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t digits = i;
  int64_t magnitude = 0;
  // Held just beyond the range, so that a long run of digits is out of range, not wrapped.
  constexpr int64_t kCap = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    magnitude = std::min(magnitude * 10 + (text[i] - '0'), kCap);
  const bool anyDigit = i > digits;
  while (i < text.size() && isBlank(text[i])) ++i;
  if (!anyDigit || i != text.size()) return {std::nullopt, std::string(NOT_AN_INTEGER)};
  const int64_t value = negative ? -magnitude : magnitude;
  if (value < MIN_WARN_PERCENT || value > MAX_WARN_PERCENT)
    return {std::nullopt, FillPlaceholders(OUT_OF_RANGE, MIN_WARN_PERCENT, MAX_WARN_PERCENT)};
  return {static_cast<int32_t>(value), {}};
}

}  // namespace dv

// Bytes as lower-case hex digits, two per byte: how sectors travel in reports, bay files and
// traces.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace dv {

inline std::string HexText(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * bytes.size());
  for (uint8_t byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

}  // namespace dv

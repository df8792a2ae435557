/*
 * Composes the low disk space message by appending plain strings, so no character in the pieces is
 * treated as a format code.
 */
#include "monitor/low_space_warning.h"

#include <string>

namespace dv {

std::string LowSpaceMessage(std::string_view driveName, int32_t usedPercent,
                            std::string_view vendorName, int32_t discountPercent,
                            std::string_view vendorPhone) {
  std::string text = "Diskvigil has detected that your ";
  text += driveName;
  text += " drive has reached " + std::to_string(usedPercent) + "% of capacity.";
  // With no vendor name, the discount and phone are ignored. With a name and discount 0, the text
  // reads "… at a 0% discount by calling …".
  if (vendorName.empty()) return text;
  text += "  You may order a larger hard drive from ";
  text += vendorName;
  text += " at a " + std::to_string(discountPercent) + "% discount by calling ";
  text += vendorPhone;
  text += " or click below to go to their web site for the latest discount offerings.";
  return text;
}

}  // namespace dv

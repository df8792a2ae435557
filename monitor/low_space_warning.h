// The low disk space warning as the monitor sees it: the message, what the dialog is given and
// hands back, its results, and the check of the threshold the user types into it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dv {

// The dialog's results: OK, "View Capacity Info", or closed otherwise (Escape, system menu).
inline constexpr int LOW_SPACE_OK = 1;
inline constexpr int LOW_SPACE_CLOSED = 2;
inline constexpr int LOW_SPACE_VIEW_CAPACITY = 1145;

// The accepted range of the threshold typed into the dialog.
inline constexpr int32_t MIN_WARN_PERCENT = 1;
inline constexpr int32_t MAX_WARN_PERCENT = 100;

// "Diskvigil has detected that your C:\ drive has reached 85% of capacity.  You may order …":
// the drive (a volume's root or a model number), the share used, and the distributor's offer.
// Without a distributor (no name) there is no offer to make: the text ends after the first
// sentence. The texts are put in as they are; a percent sign in a name stays a percent sign.
std::string LowSpaceMessage(std::string_view driveName, int32_t usedPercent,
                            std::string_view vendorName, int32_t discountPercent,
                            std::string_view vendorPhone);

struct LowSpaceRequest {
  std::string message;  // LowSpaceMessage
  // The distributor's web address, shown as a link that opens it; empty (no link) without a
  // distributor.
  std::string webAddress;
  // In: the threshold in force. Out, when the dialog ends with OK or "View Capacity Info": the
  // threshold the user accepted, already checked by the dialog (1 to 100).
  int32_t warnAtPercent = 0;
};

// The "Low Disk Space Warning" dialog; the desktop implements it.
class LowSpaceDialog {
 public:
  virtual ~LowSpaceDialog() = default;
  // Shows the warning modally and returns one of the LOW_SPACE_ results. Timers and tray clicks
  // keep arriving meanwhile and may call back into the monitor.
  virtual int Run(LowSpaceRequest& request) = 0;
};

}  // namespace dv

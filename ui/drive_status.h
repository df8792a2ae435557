// What the Status page says about one drive, worked out without any window: the status sentence,
// the last failure's time and date taken from its history record, and the corrective-action
// banner.
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace dv {

// Banners: the picture drawn in the "Corrective Action" box, and the bitmap it comes from.
inline constexpr int BANNER_NO_ACTION = 0;  // bitmap 173: "No corrective action is necessary..."
inline constexpr int BANNER_NON_SMART = 1;  // bitmap 172: "Non-S.M.A.R.T. Device."
inline constexpr int BANNER_WARNING = 3;    // bitmap 178: red "WARNING: Immediately back-up..."
inline constexpr int BANNER_NOTE = 4;       // bitmap 213: yellow "NOTE: ... has a history..."
int BannerBitmap(int banner);               // 0 for a number that names no banner

inline constexpr const char* STATUS_FAILURE_REPORTED = "S.M.A.R.T. has reported a failure.";
inline constexpr const char* STATUS_CURRENTLY_GOOD = "S.M.A.R.T. status is currently good.";
inline constexpr const char* STATUS_NO_FAILURE = "No failure to date.";
inline constexpr const char* STATUS_NOT_SUPPORTED = "This device does not support S.M.A.R.T..";
inline constexpr const char* CONFIRMATION_NUMBER = "0123833356";

struct FailureTimeAndDate {
  std::string time;  // at most 6 characters
  std::string date;  // at most 11 characters
};

// Splits a history record's time stamp ("9:05 10/12/98"): the time runs to the first blank, at
// most 6 characters and at least the first; the date follows the one character after it, at
// most 11 characters. Nothing is read past the end of the text.
FailureTimeAndDate SplitFailureRecord(std::string_view record);

struct DriveStatusView {
  QString statusText;
  QString lastFailureDate;
  QString lastFailureTime;
  QString confirmationNumber;
  int banner = BANNER_NO_ACTION;
  bool manualTestEnabled = false;
};

// The page for a drive whose last history record is `lastRecord` (none: no record). Whether the
// drive is failing is decided by its own failure flag of this run, not by whether any drive has
// failed: a healthy drive with old records must not be shown as failing because another one did.
DriveStatusView ComputeDriveStatus(const std::optional<std::string>& lastRecord, bool smartCapable,
                                   bool driveFailed);

}  // namespace dv

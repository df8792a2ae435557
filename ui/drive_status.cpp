/*
 * Turns a drive's last history record and its flags into what the Status page shows, and maps
 * banner numbers to bitmaps.
 */
#include "ui/drive_status.h"

namespace dv {

int BannerBitmap(int banner) {
  switch (banner) {
    case BANNER_NO_ACTION:
      return 173;
    case BANNER_NON_SMART:
      return 172;
    case BANNER_WARNING:
      return 178;
    case BANNER_NOTE:
      return 213;
    default:
      return 0;
  }
}

FailureTimeAndDate SplitFailureRecord(std::string_view record) {
  FailureTimeAndDate split;
  std::size_t n = 0;
  // Example: for "9:05 10/12/98" the loop stops with time "9:05" when the next character is the
  // blank (n = 4). Skipping the blank, the date is "10/12/98". With no blank, the time takes six
  // characters and the seventh is skipped.
  while (n < record.size()) {
    split.time += record[n];
    ++n;
    if (n == 6 || (n < record.size() && record[n] == ' ')) break;
  }
  // The character that ended the time (the blank, or the seventh character) is not part of
  // either.
  ++n;
  for (std::size_t copied = 0; n < record.size() && copied < 11; ++n, ++copied)
    split.date += record[n];
  return split;
}

DriveStatusView ComputeDriveStatus(const std::optional<std::string>& lastRecord, bool smartCapable,
                                   bool driveFailed) {
  DriveStatusView view;
  view.manualTestEnabled = smartCapable;
  // With a record, this run's failure flag picks the warning or the note banner. Without one,
  // S.M.A.R.T. support picks no action or non-S.M.A.R.T., and the three text fields show a single
  // blank.
  if (lastRecord) {
    view.statusText =
        QString::fromLatin1(driveFailed ? STATUS_FAILURE_REPORTED : STATUS_CURRENTLY_GOOD);
    view.banner = driveFailed ? BANNER_WARNING : BANNER_NOTE;
    view.confirmationNumber = QString::fromLatin1(CONFIRMATION_NUMBER);
    const FailureTimeAndDate split = SplitFailureRecord(*lastRecord);
    view.lastFailureTime = QString::fromLatin1(split.time);
    view.lastFailureDate = QString::fromLatin1(split.date);
  } else {
    view.statusText = QString::fromLatin1(smartCapable ? STATUS_NO_FAILURE : STATUS_NOT_SUPPORTED);
    view.banner = smartCapable ? BANNER_NO_ACTION : BANNER_NON_SMART;
    view.confirmationNumber = view.lastFailureDate = view.lastFailureTime = QStringLiteral(" ");
  }
  return view;
}

}  // namespace dv

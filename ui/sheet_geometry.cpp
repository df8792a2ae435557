/*
 * Computes the pixel rectangles of the drive information window's own controls from the sheet size
 * and the bottom edge of Help. The button, caption and frame of a slot all derive from the same
 * two numbers. DriveSlots gives each drive its slot, and the rectangle functions place slot k 85
 * pixels to the right of slot k − 1.
 */
#include "ui/sheet_geometry.h"

namespace dv {

std::array<int, DRIVE_COUNT> DriveSlots(const CDriveTable& table) {
  std::array<int, DRIVE_COUNT> driveSlots{};
  int next = 0;
  for (int i = 0; i < DRIVE_COUNT; ++i) {
    const DriveRecord& drive = table.drives[static_cast<std::size_t>(i)];
    // A drive without a slot leaves no gap in the row: with drives 0 and 2 ATA and drive 1 absent,
    // the slots are 0, -1, 1.
    driveSlots[static_cast<std::size_t>(i)] = (drive.present && drive.isAta) ? next++ : -1;
  }
  return driveSlots;
}

StandardButtonPlaces PlaceStandardButtons(QSize sheet, QSize button) {
  // Right and bottom as exclusive edges, as the window system counts them.
  const int right = sheet.width() - 50;
  const int bottom = sheet.height() - 65;
  StandardButtonPlaces places;
  places.done =
      QRect(right - button.width(), bottom - button.height(), button.width(), button.height());
  places.help = places.done.translated(0, HELP_BELOW_DONE);
  return places;
}

QRect DriveButtonRect(int slot, int helpBottom) {
  return QRect(DRIVE_SLOT_FIRST_LEFT + DRIVE_SLOT_PITCH * slot, helpBottom - DRIVE_BUTTON_HEIGHT,
               DRIVE_BUTTON_WIDTH, DRIVE_BUTTON_HEIGHT);
}

QRect DriveCaptionRect(int slot, int helpBottom, QSize extent) {
  // Centred on the button's middle at 38, with a 40-pixel allowance. Example: slot 1 with a
  // 40-pixel text gives 20 + 85 + 38 − (40 + 40) / 2 = 103.
  const int left = DRIVE_SLOT_FIRST_LEFT + DRIVE_SLOT_PITCH * slot + 38 - (40 + extent.width()) / 2;
  const int bottom = helpBottom - 47;
  return QRect(left, bottom - extent.height(), extent.width(), extent.height());
}

std::array<QRect, 4> DriveFrameStrokes(int slot, int helpBottom) {
  const int left = 19 + DRIVE_SLOT_PITCH * slot;
  const int right = 57 + DRIVE_SLOT_PITCH * slot;
  const int top = helpBottom - 45;
  const int bottom = helpBottom + 1;
  // A 2-pixel pen on a line at x covers the pixels x − 1 and x.
  return {QRect(left - 1, top - 1, right - left + 2, 2),     // top
          QRect(left - 1, bottom - 1, right - left + 2, 2),  // bottom
          QRect(left - 1, top - 1, 2, bottom - top + 2),     // left
          QRect(right - 1, top - 1, 2, bottom - top + 2)};   // right
}

QRect DriveRowRect(int helpBottom) {
  // The left stroke of the first frame and the right stroke of the last span the whole row,
  // whether or not those slots hold a button.
  const QRect first = DriveFrameStrokes(0, helpBottom)[2];
  const QRect last = DriveFrameStrokes(DRIVE_COUNT - 1, helpBottom)[3];
  return first.united(last);
}

}  // namespace dv

// Where the drive information window puts its own controls, in pixels of its client area: Done
// and Help at the right of the band under the pages, and a slot for each ATA drive along the
// left of that band, with the drive's button, its caption above it and the frame around it.
#pragma once

#include <QRect>
#include <QSize>

#include <array>

#include "engine/drive_table.h"

namespace dv {

inline constexpr int DRIVE_BUTTON_WIDTH = 36;
inline constexpr int DRIVE_BUTTON_HEIGHT = 44;
inline constexpr int DRIVE_SLOT_FIRST_LEFT = 20;
inline constexpr int DRIVE_SLOT_PITCH = 85;
inline constexpr int HELP_BELOW_DONE = 31;

// The slot of each drive's button: drives that are present and ATA take the slots 0, 1, ... in
// position order; every other drive has none (-1).
std::array<int, DRIVE_COUNT> DriveSlots(const CDriveTable& table);

struct StandardButtonPlaces {
  QRect done;
  QRect help;
};

// Done ends 50 pixels left of the right edge and 65 above the bottom of a sheet of `sheet` size;
// Help has its size and left edge, 31 pixels lower.
StandardButtonPlaces PlaceStandardButtons(QSize sheet, QSize button);

// The button of slot `slot`, standing on `helpBottom` (the bottom edge of Help, exclusive).
QRect DriveButtonRect(int slot, int helpBottom);

// The caption of slot `slot`, `extent` the size of the text "Drive 0": centred over the button,
// its bottom 3 pixels above it.
QRect DriveCaptionRect(int slot, int helpBottom, QSize extent);

// The four 2-pixel strokes of the frame of slot `slot`: the outline through (19 + 85·k, B − 45)
// and (57 + 85·k, B + 1), a 2-pixel pen whose strokes lie just outside the 36 × 44 button.
std::array<QRect, 4> DriveFrameStrokes(int slot, int helpBottom);

// The rectangle that holds every frame of the drive row, for repainting it alone.
QRect DriveRowRect(int helpBottom);

}  // namespace dv

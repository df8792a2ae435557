// DriveSelector: the state of the drive buttons under the pages of the drive information window:
// which drive is selected, which buttons blink, which picture each button showed last, and
// whether every button is framed or only the selected one. It draws the buttons and the frames
// when the window asks it to.
#pragma once

#include <QColor>
#include <QPixmap>

#include <array>
#include <cstdint>
#include <functional>

#include "engine/drive_table.h"

class QPainter;

namespace dv {

enum class DriveKind : int32_t { NoDrive = 0, SmartDrive = 1, NonSmartDrive = 2 };

inline constexpr int DRIVE_BUTTON_ID = 1090;  // button of drive i: 1090 + i
inline constexpr int DRIVE_CAPTION_ID = 1099;

// The button pictures: normal and pressed, alert and pressed, grey.
inline constexpr int BUTTON_NORMAL_BITMAP = 1084;
inline constexpr int BUTTON_ALERT_BITMAP = 1086;
inline constexpr int BUTTON_GREY_BITMAP = 1088;

// alertShown: the picture a button showed last.
inline constexpr int32_t SHOWN_NORMAL = 0;
inline constexpr int32_t SHOWN_ALERT = 1;
inline constexpr int32_t SHOWN_GREY = 2;

inline const QColor FRAME_COLOUR(0, 0, 255);

class DriveSelector {
 public:
  struct DriveState {
    int32_t blinking = 0;
    DriveKind kind = DriveKind::NoDrive;
    int32_t alertShown = SHOWN_NORMAL;
    int32_t pressed = 0;
    int32_t selected = 0;
  };

  // The kinds come from the drive table as it is now and stay for the selector's life.
  explicit DriveSelector(const CDriveTable& table);

  // Sets whether the button `buttonId` (1090 + drive) blinks; the previous value.
  int32_t SetBlinking(int buttonId, int32_t on);
  // A non-zero `framingState` is kept (0 leaves it); an index other than -1 becomes the one
  // selected drive. Then the frames are redrawn.
  void Select(int index, int32_t framingState);
  // The lowest selected drive, or -1.
  int SelectedDrive() const;

  // Paints button `buttonId` at (0, 0) of `painter`, pressed or not; each painting of a blinking
  // healthy-kind button swaps its picture.
  void DrawButton(int buttonId, bool pressed, QPainter& painter);
  // Paints the blue frames: every button's while framingState is 1, else the selected drive's.
  // `driveSlots` gives each drive's slot (-1: no button) and `helpBottom` where the row stands.
  void DrawFrames(QPainter& painter, const std::array<int, DRIVE_COUNT>& driveSlots,
                  int helpBottom) const;
  // Whether the frame of drive `index` is drawn now.
  bool Framed(int index, const std::array<int, DRIVE_COUNT>& driveSlots) const;

  int32_t framingState = 0;
  std::array<DriveState, DRIVE_COUNT> drives{};
  // Asks the window to redraw its frames; set by the window that shows them.
  std::function<void()> redrawFrames;

 private:
  std::array<QPixmap, 5> pictures_;       // 1084 to 1088
  std::array<QPixmap, 5> largePictures_;  // the same at twice the size, for dense screens
};

}  // namespace dv

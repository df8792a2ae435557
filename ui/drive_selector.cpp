/*
 * Keeps the per-drive state behind the drive buttons and paints the buttons and their frames. The
 * constructor fixes each drive's kind from the table and loads the five button pictures.
 * SetBlinking and Select change state, and Select then asks the window to redraw through
 * redrawFrames. DrawButton, called from each button's paint, picks a picture from the kind, the
 * blinking flag and the pressed state, and records it in alertShown. DrawFrames asks Framed about
 * each drive.
 */
#include "ui/drive_selector.h"

#include <QPainter>

#include "ui/picture_resource.h"
#include "ui/sheet_geometry.h"

namespace dv {

DriveSelector::DriveSelector(const CDriveTable& table) {
  for (std::size_t i = 0; i < DRIVE_COUNT; ++i) {
    const DriveRecord& drive = table.drives[i];
    // An absent drive is NoDrive whatever its S.M.A.R.T. flag.
    drives[i].kind = !drive.present       ? DriveKind::NoDrive
                     : drive.smartCapable ? DriveKind::SmartDrive
                                          : DriveKind::NonSmartDrive;
  }
  // Picture n is bitmap 1084 + n at density 1: 0 normal, 1 pressed, 2 alert, 3 alert pressed, 4
  // grey.
  for (std::size_t n = 0; n < pictures_.size(); ++n)
    pictures_[n] = QPixmap::fromImage(LoadPicture(BUTTON_NORMAL_BITMAP + int(n), 1));
}

int32_t DriveSelector::SetBlinking(int buttonId, int32_t on) {
  const int index = buttonId - DRIVE_BUTTON_ID;
  // An id outside the drive range changes nothing and returns 0, the same value a drive that was
  // not blinking returns.
  if (index < 0 || index >= DRIVE_COUNT) return 0;
  DriveState& drive = drives[static_cast<std::size_t>(index)];
  const int32_t previous = drive.blinking;
  drive.blinking = on;
  return previous;
}

void DriveSelector::Select(int index, int32_t state) {
  if (state != 0) framingState = state;
  // -1 or any other out-of-range index keeps the current selection; otherwise exactly one drive is
  // selected.
  if (index >= 0 && index < DRIVE_COUNT)
    for (std::size_t i = 0; i < DRIVE_COUNT; ++i) drives[i].selected = int(i) == index;
  if (redrawFrames) redrawFrames();
}

int DriveSelector::SelectedDrive() const {
  for (std::size_t i = 0; i < DRIVE_COUNT; ++i)
    if (drives[i].selected) return int(i);
  return -1;
}

void DriveSelector::DrawButton(int buttonId, bool pressed, QPainter& painter) {
  const int index = buttonId - DRIVE_BUTTON_ID;
  if (index < 0 || index >= DRIVE_COUNT) return;
  DriveState& drive = drives[static_cast<std::size_t>(index)];
  drive.pressed = pressed;
  int bitmap = BUTTON_NORMAL_BITMAP;
  switch (drive.kind) {
    case DriveKind::SmartDrive:
      // A blinking healthy drive alternates: alert when normal was shown last, normal when alert
      // was. Each repaint therefore swaps the picture.
      if (drive.blinking && drive.alertShown == SHOWN_NORMAL) {
        drive.alertShown = SHOWN_ALERT;
        bitmap = pressed ? BUTTON_ALERT_BITMAP + 1 : BUTTON_ALERT_BITMAP;
      } else {
        drive.alertShown = SHOWN_NORMAL;
        bitmap = pressed ? BUTTON_NORMAL_BITMAP + 1 : BUTTON_NORMAL_BITMAP;
      }
      break;
    case DriveKind::NonSmartDrive:
      drive.alertShown = SHOWN_GREY;
      // Grey whether pressed or not, since there is no pressed grey picture.
      bitmap = BUTTON_GREY_BITMAP;
      break;
    case DriveKind::NoDrive:
      // No button is made for an absent drive; draw the normal picture should one be asked for.
      drive.alertShown = SHOWN_NORMAL;
      break;
  }
  const auto n = static_cast<std::size_t>(bitmap - BUTTON_NORMAL_BITMAP);
  const qreal density = painter.device()->devicePixelRatioF();
  // The large pictures are loaded the first time a dense screen asks for one.
  if (density > 1 && largePictures_[n].isNull())
    largePictures_[n] = QPixmap::fromImage(LoadPicture(bitmap, density));
  const QPixmap& picture =
      density > 1 && !largePictures_[n].isNull() ? largePictures_[n] : pictures_[n];
  // Both sizes go into the same 36 × 44 rectangle, so the large picture fills it at the screen's
  // density.
  painter.drawPixmap(QRect(0, 0, DRIVE_BUTTON_WIDTH, DRIVE_BUTTON_HEIGHT), picture);
}

bool DriveSelector::Framed(int index, const std::array<int, DRIVE_COUNT>& driveSlots) const {
  if (index < 0 || index >= DRIVE_COUNT) return false;
  const auto i = static_cast<std::size_t>(index);
  // A drive with slot -1 has no button and is never framed, even while framingState is 1.
  return driveSlots[i] >= 0 && (framingState == 1 || drives[i].selected);
}

void DriveSelector::DrawFrames(QPainter& painter, const std::array<int, DRIVE_COUNT>& driveSlots,
                               int helpBottom) const {
  // A frame that is not drawn shows the window's background, which paints over a frame drawn
  // before.
  for (int i = 0; i < DRIVE_COUNT; ++i) {
    if (!Framed(i, driveSlots)) continue;
    for (const QRect& stroke :
         DriveFrameStrokes(driveSlots[static_cast<std::size_t>(i)], helpBottom))
      painter.fillRect(stroke, FRAME_COLOUR);
  }
}

}  // namespace dv

// Until the window itself defines how its selector answers, no window is ever open.
#include "ui/info_sheet_globals.h"

namespace dv {

int SheetSelectedDrive() {
  return 0;
}

void RestoreSheetFrames(int) {}

}  // namespace dv

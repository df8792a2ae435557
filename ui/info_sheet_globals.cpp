#include "ui/info_sheet_globals.h"

#include "ui/ps_diskvigil.h"

namespace dv {

int SheetSelectedDrive() {
  return theSheet ? theSheet->selector.SelectedDrive() : 0;
}

void RestoreSheetFrames(int framingState) {
  if (!theSheet) return;
  if (framingState == 1) {
    theSheet->selector.Select(-1, 1);
  } else {
    theSheet->selector.framingState = 0;
    theSheet->selector.Select(-1, 0);
  }
}

}  // namespace dv

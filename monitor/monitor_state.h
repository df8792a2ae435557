// The monitor's process-wide state: the flags that say which modal windows are showing, so that a
// request arriving in a nested event loop drops the second copy instead of stacking it, and the
// two distributor bytes the About page shows. Everything starts at 0 (the bytes as blanks).
#pragma once

#include <cstdint>

namespace dv {

struct MonitorState {
  int32_t anyFailure = 0;      // some drive has failed since the start; never cleared
  int32_t sheetIsOpen = 0;     // the drive information window is running
  int32_t sheetOpenCount = 0;  // non-zero from showing the window until Done or a declined quit
  int32_t quitRequested = 0;   // the quit question is due
  int32_t lowSpaceDialogOpen = 0;
  int32_t warningOpen = 0;  // the failure warning is showing
  char aboutLogoLetter = ' ';
  char aboutCourtesyFlag = ' ';
};

}  // namespace dv

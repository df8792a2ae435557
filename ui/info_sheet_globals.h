// How the drive information window and its pages reach each other while the window is open. The
// pointers are set when the window opens and cleared when it closes; nobody else keeps them.
#pragma once

namespace dv {

class CPSDiskvigil;
class CPPDParams;
class CPPSStatus;
class CPPHistory;
class CPPConfig;
class CPPCapInfo;
class CPPAbout;

inline CPSDiskvigil* theSheet = nullptr;
inline CPPDParams* parametersPage = nullptr;
inline CPPSStatus* statusPage = nullptr;
inline CPPHistory* historyPage = nullptr;
inline CPPConfig* configPage = nullptr;
inline CPPCapInfo* capacityPage = nullptr;
inline CPPAbout* aboutPage = nullptr;

// The page indexes of the window, in tab order.
inline constexpr int PAGE_DRIVE_PARAMETERS = 0;
inline constexpr int PAGE_STATUS = 1;
inline constexpr int PAGE_HISTORY = 2;
inline constexpr int PAGE_CONFIGURE = 3;
inline constexpr int PAGE_CAPACITY_INFO = 4;
inline constexpr int PAGE_ABOUT = 5;

// The drive that the window's drive selector names; 0 while no window is open.
int SheetSelectedDrive();

// Redraws the frames of the drive buttons under the pages, as every page's paint does: with
// `framingState` 1 every drive button is framed (the Configure page), with 0 only the selected
// one. Does nothing while no window is open.
void RestoreSheetFrames(int framingState);

}  // namespace dv

// The three messages of a start-up that finds nothing to monitor.
#pragma once

namespace dv {

// Shown when platform id is 2 and no channel to drive 0 opens.
inline constexpr const char* MESSAGE_NO_DRIVE_HANDLE =
    "Diskvigil could not obtain a handle to any physical drive.\nDiskvigil will now shut down.  ";
// Shown for any other platform id when that channel fails.
inline constexpr const char* MESSAGE_NO_DRIVER =
    "The driver, SMARTVSD, was not found.\nDiskvigil can not run without it! \n"
    "Please reinstall Diskvigil";
// Shown when probing leaves no position smartCapable.
inline constexpr const char* MESSAGE_NO_SMART_DRIVES =
    "Diskvigil has not found any S.M.A.R.T. drives to monitor\nin your system. Either SmartVsd.vxd "
    "is not loaded, or the\ndrives do not support S.M.A.R.T., or they are operating in\nMS-DOS "
    "compatibility mode. Diskvigil will now terminate.";

}  // namespace dv

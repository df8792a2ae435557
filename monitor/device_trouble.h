// Tells the user what went wrong where the program's output may go unread (it was started by a
// desktop session or a timer): why no drive could be reached (no such device, permission refused
// and no working helper, …), and what could not be saved in the state directory. Each goes to
// stderr and to the system log. The start-up message itself stays as it is.
#pragma once

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/drive_table.h"

namespace dv {

// One reason per drive position that failed, in position order. A position the drive list leaves
// empty is no trouble.
std::vector<std::string> DriveTroubleReasons(
    const std::array<std::optional<platform::DeviceFault>, DRIVE_COUNT>& faults);
// The same reasons joined by "; ".
std::string DriveTroubleText(
    const std::array<std::optional<platform::DeviceFault>, DRIVE_COUNT>& faults);

// Writes "<program>: <trouble>" to `err` and logs `trouble` as a warning under `program`, which
// must be a literal (the system log keeps the pointer). Nothing when `trouble` is empty.
void ReportDeviceTrouble(const char* program, const std::string& trouble, std::ostream& err);

// The same for one line of what could not be saved (platform::SaveTrouble).
void ReportSaveTrouble(const char* program, const std::string& line, std::ostream& err);

}  // namespace dv

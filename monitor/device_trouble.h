// Tells the user why no drive could be reached (no such device, permission refused and no
// working helper, …): on stderr, and in the system log, where it is found when the program was
// started by a desktop session whose output nobody reads. The start-up message itself stays as
// it is.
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

}  // namespace dv

// The JSON document of the headless probe: every drive position as the start-up left it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/drive_table.h"

namespace dv {

// What the report needs beyond the drive table, per position.
struct ProbeDriveExtras {
  std::string historyKey;
  std::vector<std::string> incidents;
  int32_t usedPercent = 0;
};

nlohmann::ordered_json ProbeReport(const CDriveTable& table,
                                   const std::optional<std::string>& message,
                                   const std::array<ProbeDriveExtras, DRIVE_COUNT>& extras);

// The document as text; bytes that are not UTF-8 (identify texts are raw drive bytes) are
// replaced rather than refused.
std::string ProbeReportText(const nlohmann::ordered_json& report);

}  // namespace dv

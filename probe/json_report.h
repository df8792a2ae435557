// The probe's JSON document: every drive position as the start-up left it.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "probe/probe_result.h"

namespace dv {

nlohmann::ordered_json ProbeReportJson(const ProbeResult& result);

// The document as text; bytes that are not UTF-8 (identify texts are raw drive bytes) are
// replaced rather than refused.
std::string ProbeReportText(const nlohmann::ordered_json& report);

}  // namespace dv

// The probe's result in the Prometheus text exposition format, for node_exporter's textfile
// collector: one family per fact a fleet is watched by, with the drive's position, device and
// serial number on every per-drive sample. The names, labels and types are what dashboards and
// alert rules depend on; docs/monitoring.md lists them.
#pragma once

#include <string>

#include "probe/probe_result.h"

namespace dv {

// The history's time stamps are local times; they are turned into Unix times here.
std::string PrometheusExposition(const ProbeResult& result);

}  // namespace dv

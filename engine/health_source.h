// Where a status check's verdict comes from: one source per protocol, each asking its drive in
// that protocol's terms over one open channel and handing back the verdict and what it read as
// values. The drive table keeps the state (the record, driveFailed, the history) and never knows
// how a drive was asked.
#pragma once

#include <optional>

#include "engine/drive_table.h"
#include "engine/nvme_health_log.h"

namespace dv {

// What one status check found.
struct HealthReading {
  int status = STATUS_NO_VERDICT;  // one of the STATUS_ codes
  // The last attribute-value and -threshold sectors the check read, where it read them.
  std::optional<Sector> values;
  std::optional<Sector> thresholds;
  // The health log an NVMe drive's check read, where it read one.
  std::optional<NvmeHealthLog> nvmeHealth;
  // Why the check could not read what it asked for, where a command failed.
  std::optional<platform::DeviceFault> fault;
};

class HealthSource {
 public:
  virtual ~HealthSource() = default;
  virtual HealthReading Check() = 0;
};

}  // namespace dv

#include "monitor/device_trouble.h"

#include <syslog.h>

namespace dv {

std::vector<std::string> DriveTroubleReasons(
    const std::array<std::optional<platform::DeviceFault>, DRIVE_COUNT>& faults) {
  std::vector<std::string> reasons;
  for (const auto& fault : faults)
    if (fault && fault->kind != platform::FaultKind::NoDeviceListed)
      reasons.push_back(fault->Text());
  return reasons;
}

std::string DriveTroubleText(
    const std::array<std::optional<platform::DeviceFault>, DRIVE_COUNT>& faults) {
  std::string text;
  for (const std::string& reason : DriveTroubleReasons(faults)) {
    if (!text.empty()) text += "; ";
    text += reason;
  }
  return text;
}

void ReportDeviceTrouble(const char* program, const std::string& trouble, std::ostream& err) {
  if (trouble.empty()) return;
  err << program << ": " << trouble << "\n";
  ::openlog(program, LOG_PID, LOG_USER);
  ::syslog(LOG_WARNING, "%s", trouble.c_str());
  ::closelog();
}

}  // namespace dv

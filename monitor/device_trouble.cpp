#include "monitor/device_trouble.h"

#include <syslog.h>

namespace dv {

std::string DriveTroubleText(
    const std::array<std::optional<platform::DeviceFault>, DRIVE_COUNT>& faults) {
  std::string text;
  for (const auto& fault : faults) {
    if (!fault || fault->kind == platform::FaultKind::NoDeviceListed) continue;
    if (!text.empty()) text += "; ";
    text += fault->Text();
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

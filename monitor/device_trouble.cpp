/*
 * Turns the drive table's per-position faults into readable reasons and sends trouble lines to
 * stderr and the system log. DriveTroubleText joins the list that DriveTroubleReasons builds, and
 * both report functions share one Report path.
 */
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
    // The separator goes only between reasons: "a" and "b" give "a; b", and no reasons give an
    // empty text, which Report then ignores.
    if (!text.empty()) text += "; ";
    text += reason;
  }
  return text;
}

namespace {

void Report(const char* program, const std::string& text, std::ostream& err) {
  if (text.empty()) return;
  err << program << ": " << text << "\n" << std::flush;
  ::openlog(program, LOG_PID, LOG_USER);
  ::syslog(LOG_WARNING, "%s", text.c_str());
  ::closelog();
}

}  // namespace

void ReportDeviceTrouble(const char* program, const std::string& trouble, std::ostream& err) {
  Report(program, trouble, err);
}

void ReportSaveTrouble(const char* program, const std::string& line, std::ostream& err) {
  Report(program, line, err);
}

}  // namespace dv

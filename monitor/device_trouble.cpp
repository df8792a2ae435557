#include "monitor/device_trouble.h"

#include <syslog.h>

namespace dv {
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

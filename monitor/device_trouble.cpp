#include "monitor/device_trouble.h"

#include <syslog.h>

namespace dv {

void ReportDeviceTrouble(const char* program, const std::string& trouble, std::ostream& err) {
  if (trouble.empty()) return;
  err << program << ": " << trouble << "\n";
  ::openlog(program, LOG_PID, LOG_USER);
  ::syslog(LOG_WARNING, "%s", trouble.c_str());
  ::closelog();
}

}  // namespace dv

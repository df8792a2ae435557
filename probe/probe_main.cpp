// diskvigil-probe: runs the monitor's start-up without a desktop and prints what it found as one
// JSON document. Exit codes: 0 no drive failed, 1 some drive failed, 2 bad usage or a bad bay
// file, 3 nothing to monitor. What the state directory does not let it read or save is told on
// stderr and changes none of these.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "monitor/command_line.h"
#include "monitor/device_trouble.h"
#include "monitor/engine_session.h"
#include "probe/json_report.h"

namespace {

constexpr int EXIT_DRIVE_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_NOTHING_TO_MONITOR = 3;

const char* kUsage =
    "Usage: diskvigil-probe [OPTION]...\n"
    "Runs the monitor's start-up (finds the drives, reads their identify data, runs a first\n"
    "S.M.A.R.T. status check on each and records any failure in the history) and prints the\n"
    "result as JSON.\n"
    "\n"
    "  --simulate FILE    use the simulated drive bay described in FILE instead of real drives\n"
    "  --drives DEV,...   the devices at positions 0 to 3 (default "
    "/dev/sda,/dev/sdb,/dev/sdc,/dev/sdd)\n"
    "  --state-dir DIR    where the settings and histories live (default: $DISKVIGIL_STATE_DIR,\n"
    "                     else /var/lib/diskvigil for root, else ~/.local/state/diskvigil)\n"
    "  --trace FILE       with --simulate: write every device request to FILE\n"
    "  --help             show this help\n"
    "  --version          show the version\n"
    "\n"
    "Exit status: 0 no drive failed, 1 a drive failed, 2 bad usage or bay file,\n"
    "3 nothing to monitor. What cannot be saved in the state directory (a full disk, a\n"
    "read-only store) is told on stderr; the drives are checked all the same.\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  dv::CommandLineParse parse = dv::ParseCommandLine(arguments, {});
  if (!parse.options) {
    std::cerr << "diskvigil-probe: " << parse.error << "\nTry 'diskvigil-probe --help'.\n";
    return EXIT_USAGE;
  }
  const dv::CommandLine& options = *parse.options;
  if (options.help) {
    std::cout << kUsage;
    return 0;
  }
  if (options.version) {
    std::cout << "diskvigil-probe " << DV_VERSION_TEXT << "\n";
    return 0;
  }

  std::string error;
  auto session = dv::EngineSession::Open(options, {}, error);
  if (!session) {
    std::cerr << "diskvigil-probe: " << error << "\n";
    return EXIT_USAGE;
  }
  // The drives are checked and reported whatever the state directory allows; what it does not
  // let the probe read or save is told on stderr and in the system log as it happens.
  session->saveTrouble().Listen(
      [](const std::string& line) { dv::ReportSaveTrouble("diskvigil-probe", line, std::cerr); });
  session->RunStartupProbe([](const std::string& message) { std::cerr << message << "\n"; });
  const dv::ProbeResult result = dv::CollectProbeResult(*session);
  if (result.nothingToMonitor)
    dv::ReportDeviceTrouble("diskvigil-probe", result.deviceTrouble, std::cerr);
  std::cout << dv::ProbeReportText(dv::ProbeReportJson(result));
  if (result.nothingToMonitor) return EXIT_NOTHING_TO_MONITOR;
  return result.AnyFailed() ? EXIT_DRIVE_FAILED : 0;
}

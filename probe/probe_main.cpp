// diskvigil-probe: runs the monitor's start-up without a desktop and prints what it found as one
// JSON document. Exit codes: 0 no drive failed, 1 some drive failed, 2 bad usage or a bad bay
// file, 3 nothing to monitor. What the state directory does not let it read or save is told on
// stderr and changes none of these.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "monitor/command_line.h"
#include "monitor/device_trouble.h"
#include "monitor/engine_session.h"
#include "platform/atomic_file.h"
#include "probe/json_report.h"
#include "probe/prometheus_report.h"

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
    "  --drives DEV,...   the devices at positions 0 to 3: /dev/sdX, /dev/nvmeX (or a namespace of\n"
    "                     it), /dev/disk/by-id/... (default: the machine's first four internal\n"
    "                     SATA and NVMe disks)\n"
    "  --state-dir DIR    where the settings and histories live (default: $DISKVIGIL_STATE_DIR,\n"
    "                     else /var/lib/diskvigil for root, else ~/.local/state/diskvigil)\n"
    "  --trace FILE       with --simulate: write every device request to FILE\n"
    "  --format FORMAT    json (the default) or prometheus: the metrics of the text\n"
    "                     exposition format, for node_exporter's textfile collector\n"
    "  --output FILE      write the report to FILE (atomically) instead of standard output\n"
    "  --capture FILE     also write what the drives and volumes answered to FILE, as a\n"
    "                     simulated bay that --simulate replays\n"
    "  --help             show this help\n"
    "  --version          show the version\n"
    "\n"
    "Exit status: 0 no drive failed, 1 a drive failed, 2 bad usage or bay file,\n"
    "3 nothing to monitor. What cannot be saved in the state directory (a full disk, a\n"
    "read-only store) is told on stderr; the drives are checked all the same.\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  dv::CommandLineParse parse =
      dv::ParseCommandLine(arguments, {.allowCapture = true, .allowOutputFormats = true});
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

  // Files that cannot be written are refused before the drives are asked, so that nothing is
  // probed (or recorded) for a report never written.
  for (const std::string& file : {options.capture, options.output}) {
    if (file.empty()) continue;
    std::filesystem::path folder = std::filesystem::path(file).parent_path();
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0) {
      std::cerr << "diskvigil-probe: " << file << ": cannot be written (" << std::strerror(errno)
                << ")\n";
      return EXIT_USAGE;
    }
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
  dv::ProbeResult result = dv::CollectProbeResult(*session);
  // The metrics show every attribute, and a capture is a fixture for later: both hold the
  // attribute sectors, which the start-up of a healthy drive never reads.
  const bool metrics = options.format == "prometheus";
  if (metrics || !options.capture.empty()) dv::ReadAttributeSectors(*session, result);
  if (result.nothingToMonitor)
    dv::ReportDeviceTrouble("diskvigil-probe", result.deviceTrouble, std::cerr);
  const std::string report =
      metrics ? dv::PrometheusExposition(result) : dv::ProbeReportText(dv::ProbeReportJson(result));
  if (options.output.empty()) {
    std::cout << report;
  } else if (std::string why; !dv::platform::WriteFileAtomically(options.output, report, why)) {
    std::cerr << "diskvigil-probe: " << why << "\n";
    return EXIT_USAGE;
  }
  if (auto bay = session->CapturedBay()) {
    std::string why;
    if (!dv::platform::WriteFileAtomically(options.capture, *bay, why)) {
      std::cerr << "diskvigil-probe: " << why << "\n";
      return EXIT_USAGE;
    }
  }
  if (result.nothingToMonitor) return EXIT_NOTHING_TO_MONITOR;
  return result.AnyFailed() ? EXIT_DRIVE_FAILED : 0;
}

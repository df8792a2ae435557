// The command-line options of the monitor and of the headless probe.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dv {

struct CommandLine {
  std::string simulate;             // --simulate FILE (or the demo bay for --demo)
  bool demo = false;                // --demo (the monitor only)
  std::vector<std::string> drives;  // --drives DEV,...
  std::string stateDir;             // --state-dir DIR
  std::string trace;                // --trace FILE
  std::string capture;              // --capture FILE (the probe only)
  std::string format = "json";      // --format json|prometheus (the probe only)
  std::string output;               // --output FILE (the probe only); empty: standard output
  bool help = false;
  bool version = false;
};

struct CommandLineParse {
  std::optional<CommandLine> options;
  std::string error;  // a message for the user when options is empty
};

// Which options a program takes beyond the common ones.
struct CommandLineRules {
  bool allowDemo = false;
  bool allowCapture = false;
  bool allowOutputFormats = false;  // --format and --output
};

CommandLineParse ParseCommandLine(const std::vector<std::string>& arguments,
                                  const CommandLineRules& rules);

}  // namespace dv

/*
 * Turns the program's argument list into a CommandLine or an error text. Each argument is matched
 * by name and takes its value either after "=" in a "--name=value" form or from the next argument.
 * Options that the CommandLineRules do not allow count as unknown. The first error ends the parse,
 * and the checks between options run only once every argument has been read.
 */
#include "monitor/command_line.h"

#include <sstream>

namespace dv {
namespace {

// An empty entry keeps its position empty, so "/dev/sda,,/dev/sdc" puts sdc at position 2.
std::vector<std::string> SplitDrives(const std::string& list) {
  std::vector<std::string> drives;
  std::stringstream stream(list);
  std::string device;
  while (std::getline(stream, device, ',')) drives.push_back(device);
  bool any = false;
  for (const auto& d : drives) any = any || !d.empty();
  if (!any) drives.clear();
  return drives;
}

}  // namespace

CommandLineParse ParseCommandLine(const std::vector<std::string>& arguments,
                                  const CommandLineRules& rules) {
  CommandLine options;
  auto fail = [](const std::string& error) { return CommandLineParse{std::nullopt, error}; };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::optional<std::string> inlineValue;
    // Only long options are split at "=": "-h=1" stays whole and is reported as unknown.
    if (auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
      inlineValue = name.substr(equals + 1);
      name.resize(equals);
    }
    // The next argument is consumed even when it looks like an option, so "--trace --demo" sets
    // the trace file to "--demo"; an empty value is refused.
    auto value = [&](std::string& into) -> bool {
      if (inlineValue) {
        into = *inlineValue;
      } else if (i + 1 < arguments.size()) {
        into = arguments[++i];
      } else {
        return false;
      }
      return !into.empty();
    };
    if (name == "--help" || name == "-h") {
      options.help = true;
    } else if (name == "--version") {
      options.version = true;
    } else if (name == "--demo" && rules.allowDemo) {
      options.demo = true;
    } else if (name == "--simulate") {
      if (!value(options.simulate)) return fail("--simulate needs a bay file");
    } else if (name == "--state-dir") {
      if (!value(options.stateDir)) return fail("--state-dir needs a directory");
    } else if (name == "--trace") {
      if (!value(options.trace)) return fail("--trace needs a file");
    } else if (name == "--capture" && rules.allowCapture) {
      if (!value(options.capture)) return fail("--capture needs a file");
    } else if (name == "--format" && rules.allowOutputFormats) {
      if (!value(options.format) || (options.format != "json" && options.format != "prometheus"))
        return fail("--format takes json or prometheus");
    } else if (name == "--output" && rules.allowOutputFormats) {
      if (!value(options.output)) return fail("--output needs a file");
    } else if (name == "--drives") {
      std::string list;
      if (!value(list) || (options.drives = SplitDrives(list)).empty())
        return fail("--drives needs a comma-separated list of devices, such as /dev/sda,/dev/sdb");
      // Empty positions count too: "a,,,,b" is five entries and is refused.
      if (options.drives.size() > 4) return fail("--drives takes at most four devices");
    } else {
      return fail("unknown option: " + arguments[i]);
    }
    // This runs after the option was taken, so "--help=1" fails even though help was already set.
    if (inlineValue &&
        (name == "--help" || name == "-h" || name == "--version" || name == "--demo"))
      return fail(name + " takes no value");
  }
  if (options.demo && !options.simulate.empty())
    return fail("--demo and --simulate cannot be used together");
  if ((options.demo || !options.simulate.empty()) && !options.drives.empty())
    return fail("--drives names real devices and cannot be used with a simulated bay");
  // A trace file is accepted with either a simulated bay or --demo; only with neither is it
  // refused.
  if (!options.trace.empty() && options.simulate.empty() && !options.demo)
    return fail("--trace records the requests of a simulated bay and needs --simulate");
  return {options, {}};
}

}  // namespace dv

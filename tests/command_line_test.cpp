// The options of the monitor and the probe.
#include <gtest/gtest.h>

#include "monitor/command_line.h"

namespace dv {
namespace {

using Args = std::vector<std::string>;

// Each comma-separated field stays at its own index, so an empty field keeps the drive after it in
// place: ",/dev/sdb" gives "" at position 0 and /dev/sdb at position 1.
TEST(CommandLine, DrivesKeepTheirPositions) {
  struct Case {
    Args args;
    Args drives;
  };
  const Case cases[] = {
      {{"--drives", "/dev/sda,/dev/sdb"}, {"/dev/sda", "/dev/sdb"}},
      {{"--drives=/dev/sda,,/dev/sdc"}, {"/dev/sda", "", "/dev/sdc"}},
      {{"--drives", ",/dev/sdb"}, {"", "/dev/sdb"}},
  };
  for (const Case& c : cases) {
    CommandLineParse parse = ParseCommandLine(c.args, {});
    ASSERT_TRUE(parse.options) << parse.error;
    EXPECT_EQ(parse.options->drives, c.drives) << c.args.back();
  }
}

// Each refused case must leave options empty and put a message containing the listed fragment in
// error; the demo check afterwards shows that --demo is refused only when allowDemo is not set.
TEST(CommandLine, RefusesWhatItCannotUseWithAMessage) {
  struct Case {
    Args args;
    const char* error;
  };
  const Case cases[] = {
      {{"--drives", ",,"}, "--drives needs"},
      {{"--drives", "a,b,c,d,e"}, "at most four"},
      {{"--state-dir"}, "--state-dir needs"},
      {{"--demo"}, "unknown option: --demo"},  // the probe has no demo
      {{"--simulate", "bay.json", "--drives", "/dev/sda"}, "cannot be used with a simulated bay"},
      {{"--trace", "t.txt"}, "needs --simulate"},
      {{"--help=yes"}, "takes no value"},
  };
  for (const Case& c : cases) {
    CommandLineParse parse = ParseCommandLine(c.args, {});
    EXPECT_FALSE(parse.options) << c.error;
    EXPECT_NE(parse.error.find(c.error), std::string::npos) << parse.error;
  }
  // With allowDemo set, --demo parses, and the "=value" form of --state-dir is accepted.
  CommandLineParse demo = ParseCommandLine({"--demo", "--state-dir=/tmp/x"}, {.allowDemo = true});
  ASSERT_TRUE(demo.options) << demo.error;
  EXPECT_TRUE(demo.options->demo);
  EXPECT_EQ(demo.options->stateDir, "/tmp/x");
}

}  // namespace
}  // namespace dv

// The diskvigil program itself on the simulated bay: it keeps running, a second copy on the same
// state directory ends at once and touches nothing, a killed copy does not block the next, and
// its options and failures are told on the terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "desktop/instance_socket.h"
#include "platform/instance_lock.h"
#include "platform/registry_store.h"
#include "settings/settings_store.h"
#include "support/child_process.h"
#include "support/modal_answerer.h"
#include "support/run_process.h"
#include "support/sim_fixture.h"

namespace dv {
namespace {

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ignored))
    names.insert(entry.path().filename().string());
  return names;
}

bool HasHistoryFile(const std::string& dir) {
  for (const std::string& name : Names(dir))
    if (name.rfind("Dr", 0) == 0 && name.size() == 8) return true;
  return false;
}

std::string Read(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

struct Monitor {
  explicit Monitor(const test::TempDir& dir, const std::string& name,
                   std::vector<std::string> extra = {})
      : output(dir.File(name + ".out")), process(Arguments(dir, std::move(extra)), output) {}
  static std::vector<std::string> Arguments(const test::TempDir& dir,
                                            std::vector<std::string> extra) {
    std::vector<std::string> argv = {DV_MONITOR_PATH, "--simulate",
                                     DV_FIXTURE_DIR "/healthy-drive-with-two-volumes.json",
                                     "--state-dir", dir.File("state")};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
  }
  std::string output;
  test::ChildProcess process;
};

// A state directory whose user has switched the disclaimer off, so that nobody has to answer it.
void DisclaimerSwitchedOff(const std::string& stateDir) {
  std::filesystem::create_directory(stateDir);
  std::filesystem::permissions(stateDir, std::filesystem::perms::owner_all);
  platform::RegistryStore registry(stateDir);
  SettingsStore(registry).WriteValue(ConfigKey, "ShowDisclaimer", "0");
}

TEST(MonitorProgram, ASecondCopyEndsAtOnceAndAKilledOneDoesNotBlockTheNext) {
  test::TempDir dir;
  DisclaimerSwitchedOff(dir.File("state"));
  auto first = std::make_unique<Monitor>(dir, "first");
  // The history file the frame's start-up makes (after its three-second splash) is the sign that
  // the first copy is running.
  ASSERT_TRUE(WaitFor([&] { return HasHistoryFile(dir.File("state")); }, 20000))
      << Read(first->output);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(first->process.Running()) << Read(first->output);
  const std::set<std::string> before = Names(dir.File("state"));

  Monitor second(dir, "second", {"--trace", dir.File("second.trace")});
  EXPECT_EQ(second.process.WaitForExit(10000), 0) << Read(second.output);
  EXPECT_EQ(Read(second.output), "") << "a second copy ends silently";
  EXPECT_EQ(Read(dir.File("second.trace")), "") << "it never asked the drives anything";
  EXPECT_EQ(Names(dir.File("state")), before) << "it created nothing";
  EXPECT_TRUE(first->process.Running());

  first->process.Kill();
  first.reset();
  Monitor third(dir, "third");
  // The third copy takes the lock: a fourth would now be refused.
  ASSERT_TRUE(WaitFor(
      [&] {
        return platform::InstanceLock::Acquire(dir.File("state")).outcome() ==
               platform::InstanceLock::Outcome::HeldByAnother;
      },
      20000))
      << Read(third.output);
  EXPECT_TRUE(third.process.Running()) << Read(third.output);
}

// A second start asks the running copy, through the socket in the state directory, to open its
// window, and ends; where no copy answers (one that cannot listen), it ends all the same and
// says why on the terminal.
TEST(MonitorProgram, ASecondStartAsksTheRunningCopyToOpenItsWindowAndEnds) {
  for (bool listening : {true, false}) {
    test::TempDir dir;
    DisclaimerSwitchedOff(dir.File("state"));
    // This test is the running copy: it holds the lock and, in the first case, listens.
    platform::InstanceLock lock = platform::InstanceLock::Acquire(dir.File("state"));
    ASSERT_EQ(lock.outcome(), platform::InstanceLock::Outcome::Acquired);
    CInstanceServer server;
    int requests = 0;
    server.onOpenRequest = [&requests] { ++requests; };
    std::string error;
    if (listening) {
      ASSERT_TRUE(server.Listen(dir.File("state"), error)) << error;
    }

    Monitor second(dir, "second");
    std::optional<int> code;
    ASSERT_TRUE(
        test::WaitUntil([&] { return (code = second.process.WaitForExit(0)).has_value(); }, 15000));
    EXPECT_EQ(*code, 0);
    if (listening) {
      EXPECT_TRUE(test::WaitUntil([&] { return requests == 1; }, 3000));
      EXPECT_EQ(Read(second.output), "") << "ends silently";
    } else {
      EXPECT_NE(Read(second.output).find("could not be asked to open its window"),
                std::string::npos)
          << Read(second.output);
    }
  }
}

TEST(MonitorProgram, OptionsAndFailuresAreToldOnTheTerminal) {
  test::TempDir dir;
  std::ofstream(dir.File("bad.json")) << R"({"drives": [{"index": 7}]})";
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> unset;  // environment variables the program does not see
    int exitCode;
    const char* says;
  } cases[] = {
      {{"--help"}, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, 0, "Usage: diskvigil"},
      {{"--version"}, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, 0, "diskvigil 3.0.2"},
      {{"--demo"}, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, 1, "no desktop"},
      {{"--bogus"}, {}, 2, "unknown option: --bogus"},
      {{"--demo", "--simulate", dir.File("bad.json")}, {}, 2, "cannot be used together"},
      {{"--simulate", dir.File("bad.json"), "--state-dir", dir.File("state")}, {}, 2, "bad.json"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {DV_MONITOR_PATH};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    test::ChildProcess run(argv, dir.File("out"), {}, c.unset);
    EXPECT_EQ(run.WaitForExit(10000), c.exitCode) << c.says;
    EXPECT_NE(Read(dir.File("out")).find(c.says), std::string::npos) << Read(dir.File("out"));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("state"))) << "a refused bay file writes nothing";
}

}  // namespace
}  // namespace dv

// dv-helper-bench: what the privileged helper costs, against the direct path. Times RUNS
// repetitions of each way of reaching DEVICE and prints one JSON line per way (wall time per
// repetition: median, min, max, in microseconds):
//   direct request            open, one SG_IO (S.M.A.R.T. RETURN STATUS), close, in this process
//   helper start              one run of the helper: started, the device opened, ended
//   helper request            one command to a helper that is already running (what each further
//                             command of a status check costs)
//   status check, direct      the engine's status check as root
//   status check, helper      the same as nobody, served by the helper: one run of the helper
//                             for the whole check (needs root to become nobody, and HELPER with
//                             its capabilities)
// On a device that takes no ATA commands (a loop device) every command fails at the same SG_IO
// both ways, which leaves exactly the cost around the device.
// Usage: dv-helper-bench DEVICE RUNS HELPER
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/ata_commands.h"
#include "engine/drive_table.h"
#include "platform/linux/ata_helper.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/sg_ata_channel.h"

namespace dv::linuxdev {
namespace {

// Times `runs` calls of `once` (true when the request was answered) and prints the line.
void Time(const char* what, int runs, const std::function<bool()>& once) {
  std::vector<double> micros;
  int answered = 0;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    answered += once() ? 1 : 0;
    auto end = std::chrono::steady_clock::now();
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  std::sort(micros.begin(), micros.end());
  std::printf(
      "{\"what\": \"%s\", \"runs\": %d, \"answered\": %d, \"medianUs\": %.0f, \"minUs\": %.0f, "
      "\"maxUs\": %.0f}\n",
      what, runs, answered, micros[micros.size() / 2], micros.front(), micros.back());
  std::fflush(stdout);
}

int StatusCheck(LinuxPlatform& platform) {
  CDriveTable table(platform);
  table.osVersion.dwPlatformId = static_cast<uint32_t>(platform.PlatformId());
  return table.CheckDriveStatus(0);
}

}  // namespace
}  // namespace dv::linuxdev

int main(int argc, char** argv) {
  using namespace dv;
  using namespace dv::linuxdev;
  int runs = argc == 4 ? std::atoi(argv[2]) : 0;
  if (runs < 1) {
    std::fprintf(stderr, "usage: %s DEVICE RUNS HELPER\n", argv[0]);
    return 2;
  }
  std::string device = argv[1];
  AtaHelper helper(argv[3]);

  const platform::AtaCommand returnStatus = SmartCommand(0, SMART_RETURN_STATUS);
  Sector sector;
  platform::AtaRegisters returned;
  Time("direct request", runs, [&] {
    auto opened = SgAtaChannel::Open(device);
    auto* channel = std::get_if<SgAtaChannel>(&opened);
    return channel && !channel->Send(returnStatus, sector, returned);
  });
  Time("helper start", runs, [&] {
    return std::holds_alternative<std::unique_ptr<HelperSession>>(helper.Start(device));
  });
  auto started = helper.Start(device);
  if (auto* session = std::get_if<std::unique_ptr<HelperSession>>(&started)) {
    Time("helper request", runs, [&] { return !(*session)->Send(returnStatus, sector, returned); });
  } else {
    std::fprintf(stderr, "the helper does not start: %s\n",
                 std::get<platform::DeviceFault>(started).Text().c_str());
  }
  LinuxPlatform direct({device});
  Time("status check, direct", runs, [&] { return StatusCheck(direct) != -1; });

  if (::geteuid() != 0) return 0;
  std::fflush(stdout);
  pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(1);
    LinuxPlatform served({device}, {}, helper);
    Time("status check, helper", runs, [&] { return StatusCheck(served) != -1; });
    _exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

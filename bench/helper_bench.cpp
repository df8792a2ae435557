// dv-helper-bench: what the privileged helper costs per drive request, against the direct path.
// Times RUNS repetitions of each way of sending S.M.A.R.T. RETURN STATUS to DEVICE and prints one
// JSON line per way (wall time per repetition: median, min, max, in microseconds):
//   direct request            open, one SG_IO, close, in this process
//   helper request            one run of the helper (what a request costs when only the
//                             pass-through is refused)
//   helper open and request   the helper's open check, then a run for the request (the first
//                             request to a device a user may not open; later ones skip the check)
//   status check, direct      the engine's status check as root
//   status check, helper      the same as nobody, served by the helper (needs root to become
//                             nobody, and HELPER with its capabilities)
// On a device that takes no ATA commands (a loop device) every request fails at the same SG_IO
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

#include "engine/drive_table.h"
#include "platform/linux/ata_helper.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/sg_ata_channel.h"

namespace dv::linuxdev {
namespace {

struct ReturnStatus {
  ReturnStatus() {
    request.irDriveRegs = {SMART_RETURN_STATUS, 0, 0, SMART_CYL_LOW, SMART_CYL_HI, 0xA0,
                           ATA_SMART_CMD,       0};
  }
  std::span<const uint8_t> in() const { return {reinterpret_cast<const uint8_t*>(&request), 32}; }
  std::span<uint8_t> out() { return {reinterpret_cast<uint8_t*>(&answer), 24}; }
  SENDCMDINPARAMS request{};
  SENDCMDOUTPARAMS answer{};
};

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

  Time("direct request", runs, [&] {
    auto opened = SgAtaChannel::Open(device);
    ReturnStatus request;
    auto* channel = std::get_if<SgAtaChannel>(&opened);
    return channel && !channel->Send(SMART_SEND_DRIVE_COMMAND, request.in(), request.out());
  });
  Time("helper request", runs, [&] {
    ReturnStatus request;
    return !helper.Send(device, SMART_SEND_DRIVE_COMMAND, request.in(), request.out());
  });
  Time("helper open and request", runs, [&] {
    AtaHelper fresh(argv[3]);
    ReturnStatus request;
    return !fresh.Open(device) &&
           !fresh.Send(device, SMART_SEND_DRIVE_COMMAND, request.in(), request.out());
  });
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

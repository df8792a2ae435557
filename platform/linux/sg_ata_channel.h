// One drive reached through the kernel's SCSI generic interface: every request becomes one SG_IO
// ATA PASS-THROUGH (16) command with a bounded timeout. The same code serves the monitor, when it
// may reach the drive itself, and the privileged helper that stands in for it when it may not.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "platform/linux/device_fault.h"
#include "platform/unique_fd.h"

namespace dv::linuxdev {

// Long enough for a drive in standby to spin up and answer; short enough that a hung device does
// not stall the start-up for long.
inline constexpr unsigned ATA_COMMAND_TIMEOUT_MS = 10000;

class SgAtaChannel {
 public:
  // Opens the device node (read-only: pass-through needs CAP_SYS_RAWIO, not write access), or
  // says why it cannot be opened.
  static std::variant<SgAtaChannel, DeviceFault> Open(const std::string& path);

  // Takes over a node that is already open; `path` names it in faults.
  SgAtaChannel(platform::UniqueFd fd, std::string path);

  // Sends one drive request (the 32-byte request header under its control code) and writes the
  // answer into `out`, laid out as the engine reads it. Nothing on success, else why it failed;
  // `out` is then unspecified.
  std::optional<DeviceFault> Send(uint32_t controlCode, std::span<const uint8_t> in,
                                  std::span<uint8_t> out);

  const std::string& path() const { return path_; }

 private:
  platform::UniqueFd fd_;
  std::string path_;
};

}  // namespace dv::linuxdev

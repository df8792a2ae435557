// One drive reached through the kernel's SCSI generic interface: every command becomes one SG_IO
// ATA PASS-THROUGH (16) command with a bounded timeout. The same code serves the monitor, when it
// may reach the drive itself, and the privileged helper that stands in for it when it may not.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "platform/ata_command.h"
#include "platform/device_fault.h"
#include "platform/unique_fd.h"

namespace dv::linuxdev {

// Long enough for a drive in standby to spin up and answer; short enough that a hung device does
// not stall the start-up for long.
inline constexpr unsigned ATA_COMMAND_TIMEOUT_MS = 10000;

class SgAtaChannel {
 public:
  // Opens the device node (read-only: pass-through needs CAP_SYS_RAWIO, not write access), or
  // says why it cannot be opened.
  static std::variant<SgAtaChannel, platform::DeviceFault> Open(const std::string& path);

  // Takes over a node that is already open; `path` names it in faults.
  SgAtaChannel(platform::UniqueFd fd, std::string path);

  // Sends one command: a data-in command's sector lands in `sector`, the output registers in
  // `returned` when asked for. Nothing on success, else why it failed.
  std::optional<platform::DeviceFault> Send(const platform::AtaCommand& command, Sector& sector,
                                            platform::AtaRegisters& returned);

  const std::string& path() const { return path_; }
  // The open node, for a request of another protocol to the same device (an NVMe namespace).
  int fd() const { return fd_.get(); }

 private:
  platform::UniqueFd fd_;
  std::string path_;
};

}  // namespace dv::linuxdev

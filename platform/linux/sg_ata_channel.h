// A channel to one drive through the kernel's SCSI generic interface: every request becomes one
// SG_IO ATA PASS-THROUGH (16) command with a bounded timeout. Failures are recorded, with their
// reason, in the platform's fault log.
#pragma once

#include <memory>
#include <string>

#include "platform/device_platform.h"
#include "platform/linux/device_fault.h"
#include "platform/unique_fd.h"

namespace dv::linuxdev {

// Long enough for a drive in standby to spin up and answer; short enough that a hung device does
// not stall the start-up for long.
inline constexpr unsigned ATA_COMMAND_TIMEOUT_MS = 10000;

class SgAtaChannel : public platform::DeviceChannel {
 public:
  // Opens the device node (read-only: pass-through needs CAP_SYS_RAWIO, not write access).
  // `position` is the drive position it stands for, or -1 for the disk beneath a volume. Null,
  // with the reason recorded, when the node cannot be opened. `faults` must outlive the channel.
  static std::unique_ptr<SgAtaChannel> Open(const std::string& path, int position,
                                            FaultLog& faults);

  bool Control(uint32_t controlCode, std::span<const uint8_t> in, std::span<uint8_t> out) override;

 private:
  SgAtaChannel(platform::UniqueFd fd, std::string path, int position, FaultLog& faults);
  bool Fail(DeviceFault fault);

  platform::UniqueFd fd_;
  std::string path_;
  int position_;
  FaultLog& faults_;
};

}  // namespace dv::linuxdev

// Why a device could not be opened or a request to it failed, in the terms a user can act on.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace dv::linuxdev {

enum class FaultKind {
  NoSuchDevice,       // nothing at that path, or no disk beneath a volume
  PermissionRefused,  // opening the device, or ATA pass-through (CAP_SYS_RAWIO), was refused
  // Refused to this process, and the privileged helper that stands in for it is missing, lacks
  // its own privilege or does not work.
  PermissionRefusedNoHelper,
  NotAta,         // the device does not take ATA pass-through requests
  Timeout,        // the drive did not answer in time
  DeviceAborted,  // the drive answered with an error
  NoRegisters,    // the answer lacked the output registers that were asked for
  BadRequest,     // the request is not one this channel passes to a drive
  IoError,        // anything else the transport reported
};

struct DeviceFault {
  FaultKind kind = FaultKind::IoError;
  std::string device;  // the device path, or the volume's root
  std::string detail;

  // "<device>: <what went wrong>[: <detail>]", one line.
  std::string Text() const;
};

// The faults of a platform's channels, kept so that a front end can tell the user: the most
// recent one, and the most recent one of each drive position.
class FaultLog {
 public:
  // `position` is the drive position the channel stands for, or -1 (a volume's disk).
  void Record(DeviceFault fault, int position);
  const std::optional<DeviceFault>& Last() const { return last_; }
  // One line per drive position that has failed, in position order, joined by "; ".
  std::string DriveTrouble() const;

 private:
  std::optional<DeviceFault> last_;
  std::map<int, DeviceFault> byPosition_;
};

// The fault behind an errno from opening a device.
DeviceFault FaultFromOpenError(const std::string& device, int error);
// The fault behind an errno from the SG_IO request itself.
DeviceFault FaultFromRequestError(const std::string& device, int error);

}  // namespace dv::linuxdev

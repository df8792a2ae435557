// Why a device could not be opened or a command to it failed, in the terms a user can act on. A
// fault travels from the backend that met it up to the engine, which keeps the latest one of
// each drive position for the user.
#pragma once

#include <string>

namespace dv::platform {

// The command sets a drive may speak.
enum class Protocol { Ata, Nvme };

enum class FaultKind {
  NoDeviceListed,     // nothing stands at this drive position: no trouble, only an empty place
  NoSuchDevice,       // nothing at that path, or no disk beneath a volume
  PermissionRefused,  // opening the device, or ATA pass-through (CAP_SYS_RAWIO), was refused
  // Refused to this process, and the privileged helper that stands in for it is missing, lacks
  // its own privilege or does not work.
  PermissionRefusedNoHelper,
  NotThisProtocol,  // the device does not take commands of this protocol
  Timeout,          // the drive did not answer in time
  DeviceAborted,    // the drive answered with an error
  NoRegisters,      // the answer lacked the output registers that were asked for
  BadRequest,       // the command is not one this channel passes to a drive
  IoError,          // anything else the transport reported
};

struct DeviceFault {
  FaultKind kind = FaultKind::IoError;
  std::string device;  // the device path, or the volume's root
  std::string detail;
  Protocol protocol = Protocol::Ata;  // the protocol of the command, where that matters

  // "<device>: <what went wrong>[: <detail>]", one line.
  std::string Text() const;
};

}  // namespace dv::platform

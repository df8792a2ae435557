/*
 * Turns a DeviceFault into one line of text: the device, a fixed phrase for its kind and, when
 * there is one, the detail.
 */
#include "platform/device_fault.h"

namespace dv::platform {
namespace {

const char* Summary(FaultKind kind, Protocol protocol) {
  switch (kind) {
    case FaultKind::NoDeviceListed:
      return "no device at this position";
    case FaultKind::NoSuchDevice:
      return "no such device";
    case FaultKind::PermissionRefused:
      return "permission refused";
    case FaultKind::PermissionRefusedNoHelper:
      return "permission refused and no working helper";
    case FaultKind::NotThisProtocol:
      // Only this kind's phrase depends on the protocol of the command that failed.
      return protocol == Protocol::Nvme ? "not an NVMe device" : "not an ATA device";
    case FaultKind::Timeout:
      return "the drive did not answer in time";
    case FaultKind::DeviceAborted:
      return "the drive refused the command";
    case FaultKind::NoRegisters:
      return "the answer carried no drive registers";
    case FaultKind::BadRequest:
      return "request not passed to the drive";
    case FaultKind::IoError:
      return "input/output error";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return "error";
}

}  // namespace

std::string DeviceFault::Text() const {
  std::string text = device + ": " + Summary(kind, protocol);
  // An empty detail adds nothing, giving "/dev/sda: permission refused" with no trailing colon.
  if (!detail.empty()) text += ": " + detail;
  return text;
}

}  // namespace dv::platform

/*
 * Maps errno values from opening a device node, and from a pass-through request, to `DeviceFault`
 * kinds, with a detail text meant for a person.
 */
#include "platform/linux/errno_fault.h"

#include <cerrno>
#include <cstring>

namespace dv::linuxdev {

using platform::DeviceFault;
using platform::FaultKind;

DeviceFault FaultFromOpenError(const std::string& device, int error, platform::Protocol protocol) {
  switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOTDIR:
      // An empty detail leaves the kind and the device name to describe the fault.
      return {FaultKind::NoSuchDevice, device, {}, protocol};
    case EACCES:
    case EPERM:
    case EROFS:
      // The capability named depends on `protocol`: `CAP_SYS_ADMIN` for NVMe, `CAP_SYS_RAWIO`
      // otherwise.
      return {FaultKind::PermissionRefused, device,
              std::string("reading the drive's health needs root (or read access to the device "
                          "and the ") +
                  (protocol == platform::Protocol::Nvme ? "CAP_SYS_ADMIN" : "CAP_SYS_RAWIO") +
                  " capability)",
              protocol};
    case ENOMEDIUM:
      return {FaultKind::NotThisProtocol, device, "no medium", protocol};
    default:
      // Any unlisted errno becomes an I/O error carrying the C library's text for it.
      return {FaultKind::IoError, device, std::strerror(error), protocol};
  }
}

// No protocol is passed here, so that field keeps `DeviceFault`'s default.
DeviceFault FaultFromRequestError(const std::string& device, int error) {
  switch (error) {
    case EPERM:
    case EACCES:
      return {FaultKind::PermissionRefused, device,
              "ATA pass-through needs the CAP_SYS_RAWIO capability, which this process lacks"};
    case ENOTTY:
    // These values mean the device rejects the request kind itself, so they map to
    // `NotThisProtocol`.
    case EINVAL:
    case ENOSYS:
    case EOPNOTSUPP:
      return {FaultKind::NotThisProtocol, device, "it takes no SCSI/ATA pass-through requests"};
    case ENODEV:
    case ENXIO:
      return {FaultKind::NoSuchDevice, device, "the device went away"};
    case ETIMEDOUT:
      return {FaultKind::Timeout, device, {}};
    default:
      return {FaultKind::IoError, device, std::strerror(error)};
  }
}

}  // namespace dv::linuxdev

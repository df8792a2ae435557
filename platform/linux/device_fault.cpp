/*
 * Turns failures into DeviceFault values and keeps them for a front end. Two errno mappers sort
 * errors, one set from opening a device and one from the SG_IO request, into fault kinds, adding
 * advice where the user can act. Text renders a fault as one line with a short summary for its
 * kind. FaultLog keeps the latest fault overall and the latest for each drive position, and
 * DriveTrouble lists them in position order.
 */
#include "platform/linux/device_fault.h"

#include <cerrno>
#include <cstring>

namespace dv::linuxdev {
namespace {

const char* Summary(FaultKind kind) {
  switch (kind) {
    case FaultKind::NoSuchDevice:
      return "no such device";
    case FaultKind::PermissionRefused:
      return "permission refused";
    case FaultKind::PermissionRefusedNoHelper:
      return "permission refused and no working helper";
    case FaultKind::NotAta:
      return "not an ATA device";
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
  // Reached only for a value outside the enumerators, since every listed kind returns above.
  return "error";
}

}  // namespace

std::string DeviceFault::Text() const {
  std::string text = device + ": " + Summary(kind);
  // With an empty detail the line ends at the summary, for example "/dev/sda: the drive did not
  // answer in time".
  if (!detail.empty()) text += ": " + detail;
  return text;
}

void FaultLog::Record(DeviceFault fault, int position) {
  // The copy into the map must happen before fault is moved into last_. A position of -1 is kept
  // only as the last fault.
  if (position >= 0) byPosition_[position] = fault;
  last_ = std::move(fault);
}

std::string FaultLog::DriveTrouble() const {
  std::string text;
  // std::map iterates by ascending key, which gives position order; an empty log gives an empty
  // string.
  for (const auto& [position, fault] : byPosition_) {
    if (!text.empty()) text += "; ";
    text += fault.Text();
  }
  return text;
}

DeviceFault FaultFromOpenError(const std::string& device, int error) {
  switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOTDIR:
      return {FaultKind::NoSuchDevice, device, {}};
    case EACCES:
    case EPERM:
    case EROFS:
      return {FaultKind::PermissionRefused, device,
              "reading the drive's health needs root (or read access to the device and the "
              "CAP_SYS_RAWIO capability)"};
    // A missing medium is reported as NotAta, with "no medium" as the detail.
    case ENOMEDIUM:
      return {FaultKind::NotAta, device, "no medium"};
    default:
      return {FaultKind::IoError, device, std::strerror(error)};
  }
}

DeviceFault FaultFromRequestError(const std::string& device, int error) {
  switch (error) {
    case EPERM:
    case EACCES:
      return {FaultKind::PermissionRefused, device,
              "ATA pass-through needs the CAP_SYS_RAWIO capability, which this process lacks"};
    case ENOTTY:
    // These errnos mean the device does not accept the ioctl at all, so they map to NotAta rather
    // than IoError.
    case EINVAL:
    case ENOSYS:
    case EOPNOTSUPP:
      return {FaultKind::NotAta, device, "it takes no SCSI/ATA pass-through requests"};
    // The same errnos as at open time, worded here for a device that was there when opened and is
    // gone by the time of the request.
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

/*
 * Gives channel targets their trace names, and gives the base channel its default answers to the
 * optional requests, each a fault saying the channel does not take it.
 */
#include "platform/device_platform.h"

namespace dv::platform {

std::string ChannelTarget::Name() const {
  switch (kind) {
    case Kind::SmartDriver:
      return "smartvsd";
    case Kind::PhysicalDrive:
      // Position 2 gives "drive:2", the name DevicePlatform's default DevicePath also returns.
      return "drive:" + std::to_string(index);
    case Kind::Volume:
      return "volume:" + root;
    case Kind::Vwin32:
      return "vwin32";
  }
  return "?";
}

DeviceFault DeviceChannel::NoSuchRequest(const std::string& what) const {
  return {FaultKind::BadRequest, device_, what + " is not a request of this channel"};
}

// Reported as NotThisProtocol with Protocol::Nvme, so the text reads "not an NVMe device".
DeviceResult DeviceChannel::NvmeAdmin(const NvmeAdminCommand&, std::span<uint8_t>, uint32_t&) {
  return DeviceFault{FaultKind::NotThisProtocol, device_, "it takes no NVMe admin commands",
                     Protocol::Nvme};
}

DeviceResult DeviceChannel::DriverVersion(SmartDriverVersion&) {
  return NoSuchRequest("the driver version");
}

DeviceResult DeviceChannel::DriveMapUnit(char, uint8_t, uint8_t&) {
  return NoSuchRequest("the drive map");
}

}  // namespace dv::platform

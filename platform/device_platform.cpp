#include "platform/device_platform.h"

namespace dv::platform {

std::string ChannelTarget::Name() const {
  switch (kind) {
    case Kind::SmartDriver:
      return "smartvsd";
    case Kind::PhysicalDrive:
      return "drive:" + std::to_string(index);
    case Kind::Volume:
      return "volume:" + root;
    case Kind::Vwin32:
      return "vwin32";
  }
  return "?";
}

}  // namespace dv::platform

// The faults behind the errno values that opening a device node and sending it SG_IO report.
#pragma once

#include <string>

#include "platform/device_fault.h"

namespace dv::linuxdev {

// The fault behind an errno from opening a device that speaks `protocol`.
platform::DeviceFault FaultFromOpenError(const std::string& device, int error,
                                         platform::Protocol protocol = platform::Protocol::Ata);
// The fault behind an errno from an SG_IO request.
platform::DeviceFault FaultFromRequestError(const std::string& device, int error);

}  // namespace dv::linuxdev

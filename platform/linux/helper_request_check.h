// Which commands the privileged helper passes to a drive: exactly the ones the monitor builds,
// register for register, and nothing else. A command that could change a drive, or any command
// the monitor never sends, is refused before it reaches a device.
#pragma once

#include <optional>
#include <string>

#include "platform/ata_command.h"

namespace dv::linuxdev {

// Nothing when the command is one the helper passes on; else why it is refused. Allowed:
// IDENTIFY DEVICE (0xEC) and IDENTIFY PACKET DEVICE (0xA1) with a data phase; S.M.A.R.T. (0xB0)
// READ ATTRIBUTE VALUES (0xD0) and READ ATTRIBUTE THRESHOLDS (0xD1) with a data phase, ENABLE
// OPERATIONS (0xD8) without one, RETURN STATUS (0xDA) without one and asking for the output
// registers, each with the 0x4F/0xC2 signature. Every other register holds what the monitor puts
// there: sector count and number 0, drive/head 0xA0 or 0xB0.
std::optional<std::string> CheckHelperRequest(const platform::AtaCommand& command);

}  // namespace dv::linuxdev

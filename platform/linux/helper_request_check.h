// Which commands the privileged helper passes to a drive: exactly the ones the monitor builds,
// register for register, and nothing else. A command that could change a drive, or any command
// the monitor never sends, is refused before it reaches a device.
#pragma once

#include <optional>
#include <string>

#include "platform/ata_command.h"
#include "platform/nvme_command.h"

namespace dv::linuxdev {

// Nothing when the command is one the helper passes on; else why it is refused. Allowed:
// IDENTIFY DEVICE (0xEC) and IDENTIFY PACKET DEVICE (0xA1) with a data phase; S.M.A.R.T. (0xB0)
// READ ATTRIBUTE VALUES (0xD0) and READ ATTRIBUTE THRESHOLDS (0xD1) with a data phase, ENABLE
// OPERATIONS (0xD8) without one, RETURN STATUS (0xDA) without one and asking for the output
// registers, each with the 0x4F/0xC2 signature; CHECK POWER MODE (0xE5) without a data phase,
// asking for the output registers. Every other register holds what the monitor puts there:
// sector count and number 0, drive/head 0xA0 or 0xB0.
std::optional<std::string> CheckHelperRequest(const platform::AtaCommand& command);

// The same for NVMe admin commands. Allowed, and each only as the monitor builds it: Identify
// (0x06) of the controller (CNS 1, namespace 0) and of namespace 1 (CNS 0), 4096 bytes; Get Log
// Page (0x02) of the whole SMART / Health Information log (log 2, 512 bytes, namespace
// 0xFFFFFFFF). Both only read; every other dword is zero.
std::optional<std::string> CheckHelperRequest(const platform::NvmeAdminCommand& command);

}  // namespace dv::linuxdev

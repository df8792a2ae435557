// Which requests the privileged helper passes to a drive: exactly the ones the monitor builds, byte
// for byte, and nothing else. A request that could change a drive, or any command the monitor
// never sends, is refused before a device is even opened.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace dv::linuxdev {

// Nothing when the request (control code and 32-byte request header) is one the helper passes
// on; else why it is refused. Allowed: IDENTIFY DEVICE (0xEC) and IDENTIFY PACKET DEVICE (0xA1)
// under the receive-data code with a 512-byte buffer; S.M.A.R.T. (0xB0) READ ATTRIBUTE VALUES
// (0xD0) and READ ATTRIBUTE THRESHOLDS (0xD1) under the receive-data code with a 512-byte buffer,
// ENABLE OPERATIONS (0xD8) and RETURN STATUS (0xDA) under the send-command code with none, each
// with the 0x4F/0xC2 signature. Every other register and field must hold what the monitor puts
// there: sector count and number 0, drive/head 0xA0 or 0xB0, drive number 0 to 3, reserved 0.
std::optional<std::string> CheckHelperRequest(uint32_t controlCode,
                                              std::span<const uint8_t> header);

}  // namespace dv::linuxdev

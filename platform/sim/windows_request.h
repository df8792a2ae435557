// The one place where a command becomes the request the Windows drive interface carries: its
// control code, the 32-byte request header and the length of the answer it makes room for. The
// simulated Windows families log and trace every command in this form, so a trace reads exactly
// as the requests that the described platforms send.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ata_command.h"
#include "platform/sim/windows_blocks.h"

namespace dv::sim {

struct WindowsRequest {
  uint32_t controlCode = 0;
  std::vector<uint8_t> input;    // the request header; empty for the version request
  std::size_t outputLength = 0;  // the answer the request makes room for
  DIOC_REGISTERS registers{};    // drive-map requests only
};

// An ATA command under the receive-data code when a sector comes back, else the send-command
// code; the header carries the buffer size, the taskfile and the drive number (the position).
WindowsRequest EncodeAtaCommand(const platform::AtaCommand& command);
// The S.M.A.R.T. driver's version request: no request header, room for the 24-byte answer.
WindowsRequest EncodeVersionRequest();
// The drive-map DOS IOCTL of the VWIN32 device: EBX the drive number of the letter (a = 1),
// ECX the category and minor code, the carry flag preset.
WindowsRequest EncodeDriveMapRequest(char letter, uint8_t category);

}  // namespace dv::sim

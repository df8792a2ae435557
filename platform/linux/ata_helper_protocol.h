// What the monitor and diskvigil-ata, the privileged helper that sends one drive request for a
// process that may not, say to each other: the request on the helper's standard input, the answer
// on its standard output, and the meaning of its exit codes.
//
//   diskvigil-ata DEVICE          one request, 40 bytes on stdin: "DVA1", the control code
//                                 (32 bits, little-endian) and the 32-byte request header
//   diskvigil-ata --open DEVICE   opens DEVICE as a request would and closes it; sends nothing
//
// Exit code 0: stdout holds the answer, exactly as long as the request's answer (the 16-byte
// answer header and the sector or the output registers). Any other code: stdout holds the reason
// as one line, stderr the same for a person reading it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "platform/linux/device_fault.h"
#include "platform/smart_ioctl.h"

namespace dv::linuxdev {

inline constexpr char ATA_HELPER_NAME[] = "diskvigil-ata";
inline constexpr char ATA_HELPER_OPEN_OPTION[] = "--open";
inline constexpr std::array<uint8_t, 4> ATA_HELPER_MAGIC = {'D', 'V', 'A', '1'};
inline constexpr std::size_t ATA_HELPER_REQUEST_SIZE = 4 + 4 + SENDCMDIN_HEADER_SIZE;

enum class HelperExit : int {
  Done = 0,
  Usage = 2,             // wrong arguments
  MalformedRequest = 3,  // stdin is not exactly one request of this protocol
  CommandRefused = 4,    // not one of the requests the monitor sends
  DeviceRefused = 5,     // not a block device node under /dev after resolving links
  // The request was allowed and tried; these say what happened to it, as the fault kinds do.
  NoSuchDevice = 10,
  PermissionRefused = 11,  // the helper itself lacks the privilege
  NotAta = 12,
  Timeout = 13,
  DriveRefused = 14,
  NoRegisters = 15,
  IoError = 16,
  AnswerNotWritten = 17,  // stdout could not take the answer
};

struct HelperRequest {
  uint32_t controlCode = 0;
  std::array<uint8_t, SENDCMDIN_HEADER_SIZE> header{};
};

std::array<uint8_t, ATA_HELPER_REQUEST_SIZE> EncodeHelperRequest(uint32_t controlCode,
                                                                 std::span<const uint8_t> header);

// The request, or why the bytes are not one (wrong length, wrong magic).
std::variant<HelperRequest, std::string> DecodeHelperRequest(std::span<const uint8_t> bytes);

// The exit code that reports a fault of the request, and back. Faults the helper cannot report
// (a kind of its own) have no code; codes that are no fault (refusals, usage) have no kind.
HelperExit HelperExitFor(FaultKind kind);
std::optional<FaultKind> FaultKindOf(int exitCode);

}  // namespace dv::linuxdev

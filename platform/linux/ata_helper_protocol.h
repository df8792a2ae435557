// What the monitor and diskvigil-ata, the privileged helper that sends drive commands for a
// process that may not, say to each other. One run of the helper serves one device for as long
// as its caller keeps it: the commands of one status check, one after another.
//
//   diskvigil-ata DEVICE
//
// The helper opens DEVICE and answers that first (an answer with no payload, or the fault). Then
// it reads one request frame after another from its standard input and writes one answer frame
// for each to its standard output, until the input ends. A frame that is not a request of this
// protocol, or a command it does not pass on, is answered and ends the run; a command the drive
// fails is answered and the run goes on. Each answer's status is one of the codes below, which are
// also the helper's exit code when it ends on that answer; stderr tells a person the same.
//
// Request frame: "DVA2", the kind (1: ATA command), flags (bit 0: a sector comes back, bit 1: the
// output registers are the answer), two zero bytes, then the kind's payload. An ATA command's
// payload is eight bytes: features, count, LBA low, mid and high, device, command, and a zero.
// Answer frame: the status, a zero byte, the payload's length (16 bits, little-endian), then the
// payload. Done: the output registers in the order above (error in features, status in command)
// and, for a data-in command, the sector. Anything else: the reason, one line of text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/ata_command.h"
#include "platform/device_fault.h"

namespace dv::linuxdev {

inline constexpr char ATA_HELPER_NAME[] = "diskvigil-ata";
inline constexpr std::array<uint8_t, 4> ATA_HELPER_MAGIC = {'D', 'V', 'A', '2'};
inline constexpr std::size_t HELPER_FRAME_HEADER_SIZE = 8;
inline constexpr std::size_t HELPER_ATA_PAYLOAD_SIZE = 8;
inline constexpr std::size_t HELPER_ANSWER_HEADER_SIZE = 4;
inline constexpr std::size_t HELPER_REGISTERS_SIZE = 7;
// The longest answer: the registers and a sector; a reason is far shorter.
inline constexpr std::size_t HELPER_MAX_ANSWER_PAYLOAD = HELPER_REGISTERS_SIZE + SECTOR_SIZE;

enum class HelperRequestKind : uint8_t { Ata = 1 };

enum class HelperExit : int {
  Done = 0,
  Usage = 2,             // wrong arguments
  MalformedRequest = 3,  // a frame that is not a request of this protocol
  CommandRefused = 4,    // not one of the commands the monitor sends
  DeviceRefused = 5,     // not a block device node under /dev after resolving links
  // The command was allowed and tried; these say what happened to it, as the fault kinds do.
  NoSuchDevice = 10,
  PermissionRefused = 11,  // the helper itself lacks the privilege
  NotThisProtocol = 12,
  Timeout = 13,
  DriveRefused = 14,
  NoRegisters = 15,
  IoError = 16,
  AnswerNotWritten = 17,  // stdout could not take the answer
};

// A request frame carrying `command` (its position is not sent: the helper serves one device).
std::vector<uint8_t> EncodeHelperRequest(const platform::AtaCommand& command);

// Reads a request frame in two steps: the header tells how long the payload is (or why the
// frame is not one), then header and payload together give the command (or why not).
std::variant<std::size_t, std::string> HelperPayloadSize(std::span<const uint8_t> header);
std::variant<platform::AtaCommand, std::string> DecodeHelperRequest(std::span<const uint8_t> frame);

struct HelperAnswer {
  HelperExit status = HelperExit::Done;
  std::vector<uint8_t> payload;
};

std::vector<uint8_t> EncodeHelperAnswer(HelperExit status, std::span<const uint8_t> payload);
// The answer to a command that worked: the registers, and the sector after a data-in command.
std::vector<uint8_t> EncodeHelperDone(const platform::AtaRegisters& registers,
                                      std::span<const uint8_t> sector);
// The answers at the start of `bytes`, as many as are whole; `used` tells how many bytes they
// took. Nothing, with a reason, for a frame longer than any answer.
std::variant<std::vector<HelperAnswer>, std::string> DecodeHelperAnswers(
    std::span<const uint8_t> bytes, std::size_t& used);

// The exit code that reports a fault of a command, and back. Faults the helper cannot report
// (a kind of its own) have no code; codes that are no fault (refusals, usage) have no kind.
HelperExit HelperExitFor(platform::FaultKind kind);
std::optional<platform::FaultKind> FaultKindOf(int exitCode);

}  // namespace dv::linuxdev

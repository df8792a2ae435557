// What the monitor and diskvigil-ata, the privileged helper that sends drive commands for a
// process that may not, say to each other. One run of the helper serves one device for as long
// as its caller keeps it: the commands of one status check, one after another. The commands are
// ATA commands (SG_IO ATA pass-through) or NVMe admin commands (the kernel's admin ioctl).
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
// Request frame: "DVA2", the kind (1: ATA command, 2: NVMe admin command), flags (for an ATA
// command bit 0: a sector comes back, bit 1: the output registers are the answer; none for an
// NVMe command), two zero bytes, then the kind's payload. An ATA command's payload is eight
// bytes: features, count, LBA low, mid and high, device, command, and a zero. An NVMe admin
// command's is 36 bytes: the opcode, three zero bytes, then the namespace, CDW10 to CDW15 and the
// length of the data the controller returns, each 32 bits little-endian.
// Answer frame: the status, a zero byte, the payload's length (16 bits, little-endian), then the
// payload. Done: for an ATA command the output registers in the order above (error in features,
// status in command) and, for a data-in command, the sector; for an NVMe command the completion's
// result dword (little-endian) and the data. Anything else: the reason, one line of text.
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
#include "platform/nvme_command.h"

namespace dv::linuxdev {

inline constexpr char ATA_HELPER_NAME[] = "diskvigil-ata";
inline constexpr std::array<uint8_t, 4> ATA_HELPER_MAGIC = {'D', 'V', 'A', '2'};
inline constexpr std::size_t HELPER_FRAME_HEADER_SIZE = 8;
inline constexpr std::size_t HELPER_ATA_PAYLOAD_SIZE = 8;
inline constexpr std::size_t HELPER_NVME_PAYLOAD_SIZE = 36;
inline constexpr std::size_t HELPER_ANSWER_HEADER_SIZE = 4;
inline constexpr std::size_t HELPER_REGISTERS_SIZE = 7;
inline constexpr std::size_t HELPER_NVME_RESULT_SIZE = 4;
// The most data an NVMe admin command may ask for: an identify structure.
inline constexpr std::size_t HELPER_MAX_NVME_DATA = NVME_IDENTIFY_SIZE;
// The longest answer: an NVMe command's result and data; a reason is far shorter.
inline constexpr std::size_t HELPER_MAX_ANSWER_PAYLOAD =
    HELPER_NVME_RESULT_SIZE + HELPER_MAX_NVME_DATA;
static_assert(HELPER_MAX_ANSWER_PAYLOAD >= HELPER_REGISTERS_SIZE + SECTOR_SIZE);

enum class HelperRequestKind : uint8_t { Ata = 1, NvmeAdmin = 2 };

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
std::vector<uint8_t> EncodeHelperRequest(const platform::NvmeAdminCommand& command);

// Reads a request frame in two steps: the header tells how long the payload is (or why the
// frame is not one), then header and payload together give the command (or why not).
std::variant<std::size_t, std::string> HelperPayloadSize(std::span<const uint8_t> header);
std::variant<platform::AtaCommand, platform::NvmeAdminCommand, std::string> DecodeHelperRequest(
    std::span<const uint8_t> frame);

struct HelperAnswer {
  HelperExit status = HelperExit::Done;
  std::vector<uint8_t> payload;
};

std::vector<uint8_t> EncodeHelperAnswer(HelperExit status, std::span<const uint8_t> payload);
// The answer to a command that worked: the registers, and the sector after a data-in command.
std::vector<uint8_t> EncodeHelperDone(const platform::AtaRegisters& registers,
                                      std::span<const uint8_t> sector);
// The answer to an NVMe admin command that worked: its result dword and the data.
std::vector<uint8_t> EncodeHelperNvmeDone(uint32_t result, std::span<const uint8_t> data);
// The answers at the start of `bytes`, as many as are whole; `used` tells how many bytes they
// took. Nothing, with a reason, for a frame longer than any answer.
std::variant<std::vector<HelperAnswer>, std::string> DecodeHelperAnswers(
    std::span<const uint8_t> bytes, std::size_t& used);

// The exit code that reports a fault of a command, and back. Faults the helper cannot report
// (a kind of its own) have no code; codes that are no fault (refusals, usage) have no kind.
HelperExit HelperExitFor(platform::FaultKind kind);
std::optional<platform::FaultKind> FaultKindOf(int exitCode);

}  // namespace dv::linuxdev

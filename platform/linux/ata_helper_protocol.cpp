/*
 * Encodes and decodes the frames passed between monitor and helper. A request is a fixed header
 * (the magic, a kind byte at offset 4, a flags byte at 5, reserved bytes 6 and 7) followed by a
 * payload whose size the kind fixes. An answer is a status byte, a byte that must be zero, a
 * little-endian 16-bit payload length, then the payload. The monitor encodes requests and reads
 * answers with DecodeHelperAnswers. The helper checks headers with HelperPayloadSize, decodes with
 * DecodeHelperRequest and replies with the EncodeHelper answer functions.
 */
#include "platform/linux/ata_helper_protocol.h"

#include <algorithm>
#include <cstring>

namespace dv::linuxdev {
namespace {

using platform::FaultKind;

// One row per fault kind the helper reports by exit status; HelperExitFor reads it from kind to
// status and FaultKindOf back, so a kind crosses the socket and returns unchanged (DeviceAborted
// travels as DriveRefused).
constexpr std::pair<FaultKind, HelperExit> kFaultExits[] = {
    {FaultKind::NoSuchDevice, HelperExit::NoSuchDevice},
    {FaultKind::PermissionRefused, HelperExit::PermissionRefused},
    {FaultKind::NotThisProtocol, HelperExit::NotThisProtocol},
    {FaultKind::Timeout, HelperExit::Timeout},
    {FaultKind::DeviceAborted, HelperExit::DriveRefused},
    {FaultKind::NoRegisters, HelperExit::NoRegisters},
    {FaultKind::IoError, HelperExit::IoError},
};

// Bits of the flags byte at offset 5 of an ATA request; any other set bit makes
// DecodeHelperRequest refuse the frame.
constexpr uint8_t FLAG_DATA_IN = 0x01;
constexpr uint8_t FLAG_REGISTERS = 0x02;

// Least significant byte first: 0x12345678 is written as 78 56 34 12.
void PutLittle32(uint8_t* into, uint32_t value) {
  for (int b = 0; b < 4; ++b) into[b] = static_cast<uint8_t>(value >> (8 * b));
}

// The top byte is widened to uint32_t before the shift by 24, so a byte of 0x80 or more cannot
// overflow int.
uint32_t Little32(const uint8_t* from) {
  return from[0] | (from[1] << 8) | (from[2] << 16) | (static_cast<uint32_t>(from[3]) << 24);
}

}  // namespace

// The vector starts zeroed, so the reserved header bytes and the payload byte after the seven
// registers stay zero, as the decoder requires.
std::vector<uint8_t> EncodeHelperRequest(const platform::AtaCommand& command) {
  std::vector<uint8_t> frame(HELPER_FRAME_HEADER_SIZE + HELPER_ATA_PAYLOAD_SIZE);
  std::copy(ATA_HELPER_MAGIC.begin(), ATA_HELPER_MAGIC.end(), frame.begin());
  frame[4] = static_cast<uint8_t>(HelperRequestKind::Ata);
  frame[5] = static_cast<uint8_t>((command.data == platform::AtaData::In ? FLAG_DATA_IN : 0) |
                                  (command.returnsRegisters ? FLAG_REGISTERS : 0));
  const platform::AtaRegisters& r = command.registers;
  const uint8_t payload[] = {r.features, r.count,  r.lbaLow, r.lbaMid,
                             r.lbaHigh,  r.device, r.command};
  std::copy(std::begin(payload), std::end(payload), frame.begin() + HELPER_FRAME_HEADER_SIZE);
  return frame;
}

// Opcode at payload byte 0, bytes 1 to 3 left zero, then eight little-endian words from byte 4:
// nsid, cdw10 to cdw15, dataLength. The flags and reserved header bytes stay zero.
std::vector<uint8_t> EncodeHelperRequest(const platform::NvmeAdminCommand& command) {
  std::vector<uint8_t> frame(HELPER_FRAME_HEADER_SIZE + HELPER_NVME_PAYLOAD_SIZE);
  std::copy(ATA_HELPER_MAGIC.begin(), ATA_HELPER_MAGIC.end(), frame.begin());
  frame[4] = static_cast<uint8_t>(HelperRequestKind::NvmeAdmin);
  uint8_t* p = frame.data() + HELPER_FRAME_HEADER_SIZE;
  p[0] = command.opcode;
  const uint32_t words[] = {command.nsid,  command.cdw10, command.cdw11, command.cdw12,
                            command.cdw13, command.cdw14, command.cdw15, command.dataLength};
  for (std::size_t w = 0; w < std::size(words); ++w) PutLittle32(p + 4 + 4 * w, words[w]);
  return frame;
}

// Needs only the header and gives the number of payload bytes after it, so a reader can take the
// header and then read exactly that many; otherwise the reason as text.
std::variant<std::size_t, std::string> HelperPayloadSize(std::span<const uint8_t> header) {
  if (header.size() != HELPER_FRAME_HEADER_SIZE)
    return "a request header is " + std::to_string(HELPER_FRAME_HEADER_SIZE) + " bytes, not " +
           std::to_string(header.size());
  if (!std::equal(ATA_HELPER_MAGIC.begin(), ATA_HELPER_MAGIC.end(), header.begin()))
    return std::string("the request does not start with DVA2");
  if (header[4] == static_cast<uint8_t>(HelperRequestKind::Ata)) return HELPER_ATA_PAYLOAD_SIZE;
  if (header[4] == static_cast<uint8_t>(HelperRequestKind::NvmeAdmin))
    return HELPER_NVME_PAYLOAD_SIZE;
  return "unknown request kind " + std::to_string(header[4]);
}

namespace {

// Runs only after the frame's size is checked. A non-zero flags or reserved byte is refused, as is
// a dataLength above HELPER_MAX_NVME_DATA, which caps the data a request may ask for.
std::variant<platform::AtaCommand, platform::NvmeAdminCommand, std::string> DecodeNvmeRequest(
    std::span<const uint8_t> frame) {
  const uint8_t* p = frame.data() + HELPER_FRAME_HEADER_SIZE;
  if (frame[5] != 0 || frame[6] != 0 || frame[7] != 0 || p[1] != 0 || p[2] != 0 || p[3] != 0)
    return std::string("reserved bits of the request are not zero");
  platform::NvmeAdminCommand command;
  command.opcode = p[0];
  uint32_t* words[] = {&command.nsid,  &command.cdw10, &command.cdw11, &command.cdw12,
                       &command.cdw13, &command.cdw14, &command.cdw15, &command.dataLength};
  for (std::size_t w = 0; w < std::size(words); ++w) *words[w] = Little32(p + 4 + 4 * w);
  if (command.dataLength > HELPER_MAX_NVME_DATA)
    return "an NVMe command asking for " + std::to_string(command.dataLength) +
           " bytes, more than " + std::to_string(HELPER_MAX_NVME_DATA);
  return command;
}

}  // namespace

std::variant<platform::AtaCommand, platform::NvmeAdminCommand, std::string> DecodeHelperRequest(
    std::span<const uint8_t> frame) {
  if (frame.size() < HELPER_FRAME_HEADER_SIZE)
    return "a request is at least " + std::to_string(HELPER_FRAME_HEADER_SIZE) + " bytes, not " +
           std::to_string(frame.size());
  auto size = HelperPayloadSize(frame.first(HELPER_FRAME_HEADER_SIZE));
  if (auto* why = std::get_if<std::string>(&size)) return *why;
  // The exact frame size: a short or overlong frame is refused, never truncated or padded.
  const std::size_t whole = HELPER_FRAME_HEADER_SIZE + std::get<std::size_t>(size);
  if (frame.size() != whole)
    return "a request is " + std::to_string(whole) + " bytes, not " + std::to_string(frame.size());
  if (frame[4] == static_cast<uint8_t>(HelperRequestKind::NvmeAdmin))
    return DecodeNvmeRequest(frame);
  const uint8_t flags = frame[5];
  // Only the two known flag bits may be set; reserved header bytes 6 and 7 and the payload byte
  // after the registers must be zero.
  if ((flags & ~(FLAG_DATA_IN | FLAG_REGISTERS)) != 0 || frame[6] != 0 || frame[7] != 0 ||
      frame[HELPER_FRAME_HEADER_SIZE + 7] != 0)
    return std::string("reserved bits of the request are not zero");
  platform::AtaCommand command;
  command.data = (flags & FLAG_DATA_IN) ? platform::AtaData::In : platform::AtaData::None;
  command.returnsRegisters = (flags & FLAG_REGISTERS) != 0;
  const uint8_t* p = frame.data() + HELPER_FRAME_HEADER_SIZE;
  command.registers = {p[0], p[1], p[2], p[3], p[4], p[5], p[6]};
  return command;
}

// Byte 1 stays zero and the length is stored low byte first in bytes 2 and 3, so the length field
// holds at most 65535.
std::vector<uint8_t> EncodeHelperAnswer(HelperExit status, std::span<const uint8_t> payload) {
  std::vector<uint8_t> frame(HELPER_ANSWER_HEADER_SIZE);
  frame[0] = static_cast<uint8_t>(status);
  frame[2] = static_cast<uint8_t>(payload.size() & 0xFF);
  frame[3] = static_cast<uint8_t>(payload.size() >> 8);
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

// The seven returned registers in request order, then the sector bytes as given;
// HelperSession::Send expects the registers plus a whole sector for a data-in command.
std::vector<uint8_t> EncodeHelperDone(const platform::AtaRegisters& r,
                                      std::span<const uint8_t> sector) {
  std::vector<uint8_t> payload = {r.features, r.count,  r.lbaLow, r.lbaMid,
                                  r.lbaHigh,  r.device, r.command};
  payload.insert(payload.end(), sector.begin(), sector.end());
  return EncodeHelperAnswer(HelperExit::Done, payload);
}

// The 32-bit completion result little-endian, then the data.
std::vector<uint8_t> EncodeHelperNvmeDone(uint32_t result, std::span<const uint8_t> data) {
  std::vector<uint8_t> payload(HELPER_NVME_RESULT_SIZE);
  PutLittle32(payload.data(), result);
  payload.insert(payload.end(), data.begin(), data.end());
  return EncodeHelperAnswer(HelperExit::Done, payload);
}

// Decodes every whole answer and sets used to the bytes they take; a trailing partial answer stays
// for a later call. With H the header size, one answer of length 3 followed by half a header gives
// one answer and used = H + 3.
std::variant<std::vector<HelperAnswer>, std::string> DecodeHelperAnswers(
    std::span<const uint8_t> bytes, std::size_t& used) {
  std::vector<HelperAnswer> answers;
  used = 0;
  while (bytes.size() - used >= HELPER_ANSWER_HEADER_SIZE) {
    const uint8_t* header = bytes.data() + used;
    const std::size_t length = header[2] | (std::size_t{header[3]} << 8);
    // A non-zero second byte or an oversized length means the bytes are not answer frames, and the
    // whole buffer is refused instead of resynchronised.
    if (header[1] != 0 || length > HELPER_MAX_ANSWER_PAYLOAD)
      return std::string("an answer longer than any the helper gives");
    // The payload has not all arrived: stop, leaving used at the end of the last whole answer.
    if (bytes.size() - used < HELPER_ANSWER_HEADER_SIZE + length) break;
    HelperAnswer answer;
    answer.status = static_cast<HelperExit>(header[0]);
    answer.payload.assign(header + HELPER_ANSWER_HEADER_SIZE,
                          header + HELPER_ANSWER_HEADER_SIZE + length);
    answers.push_back(std::move(answer));
    used += HELPER_ANSWER_HEADER_SIZE + length;
  }
  return answers;
}

HelperExit HelperExitFor(FaultKind kind) {
  for (const auto& [fault, exit] : kFaultExits)
    if (fault == kind) return exit;
  // A command the translation refuses, or a kind only the monitor's side knows: the helper
  // passed nothing to the drive.
  return HelperExit::CommandRefused;
}

// Done, CommandRefused and any status without a row give nullopt, which HelperSession treats as an
// answer or a refusal, not a drive fault.
std::optional<FaultKind> FaultKindOf(int exitCode) {
  for (const auto& [fault, exit] : kFaultExits)
    if (static_cast<int>(exit) == exitCode) return fault;
  return std::nullopt;
}

}  // namespace dv::linuxdev

#include "platform/linux/ata_helper_protocol.h"

#include <algorithm>
#include <cstring>

namespace dv::linuxdev {
namespace {

constexpr std::pair<FaultKind, HelperExit> kFaultExits[] = {
    {FaultKind::NoSuchDevice, HelperExit::NoSuchDevice},
    {FaultKind::PermissionRefused, HelperExit::PermissionRefused},
    {FaultKind::NotAta, HelperExit::NotAta},
    {FaultKind::Timeout, HelperExit::Timeout},
    {FaultKind::DeviceAborted, HelperExit::DriveRefused},
    {FaultKind::NoRegisters, HelperExit::NoRegisters},
    {FaultKind::IoError, HelperExit::IoError},
};

}  // namespace

std::array<uint8_t, ATA_HELPER_REQUEST_SIZE> EncodeHelperRequest(uint32_t controlCode,
                                                                 std::span<const uint8_t> header) {
  std::array<uint8_t, ATA_HELPER_REQUEST_SIZE> bytes{};
  std::copy(ATA_HELPER_MAGIC.begin(), ATA_HELPER_MAGIC.end(), bytes.begin());
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>(controlCode >> (8 * i));
  std::memcpy(bytes.data() + 8, header.data(), std::min(header.size(), SENDCMDIN_HEADER_SIZE));
  return bytes;
}

std::variant<HelperRequest, std::string> DecodeHelperRequest(std::span<const uint8_t> bytes) {
  if (bytes.size() != ATA_HELPER_REQUEST_SIZE)
    return "a request is " + std::to_string(ATA_HELPER_REQUEST_SIZE) + " bytes, not " +
           std::to_string(bytes.size());
  if (!std::equal(ATA_HELPER_MAGIC.begin(), ATA_HELPER_MAGIC.end(), bytes.begin()))
    return std::string("the request does not start with DVA1");
  HelperRequest request;
  for (int i = 0; i < 4; ++i) request.controlCode |= uint32_t{bytes[4 + i]} << (8 * i);
  std::copy(bytes.begin() + 8, bytes.end(), request.header.begin());
  return request;
}

HelperExit HelperExitFor(FaultKind kind) {
  for (const auto& [fault, exit] : kFaultExits)
    if (fault == kind) return exit;
  // A request the translation refuses, or a kind only the monitor's side knows: the helper
  // passed nothing to the drive.
  return HelperExit::CommandRefused;
}

std::optional<FaultKind> FaultKindOf(int exitCode) {
  for (const auto& [fault, exit] : kFaultExits)
    if (static_cast<int>(exit) == exitCode) return fault;
  return std::nullopt;
}

}  // namespace dv::linuxdev

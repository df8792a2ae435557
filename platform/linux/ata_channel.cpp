#include "platform/linux/ata_channel.h"

#include <cstring>

#include "platform/smart_ioctl.h"

namespace dv::linuxdev {
namespace {

constexpr uint32_t CAP_ATA_ID_CMD = 1, CAP_ATAPI_ID_CMD = 2, CAP_SMART_CMD = 4;

// The version request is answered by the driver, not the drive: this channel takes identify and
// S.M.A.R.T. commands, and reports an ATA device at the position it was opened for.
bool AnswerVersion(int position, std::span<uint8_t> out) {
  if (out.size() < sizeof(GETVERSIONOUTPARAMS)) return false;
  GETVERSIONOUTPARAMS version{};
  version.bVersion = 1;
  version.bRevision = 1;
  if (position >= 0 && position < 4) version.bIDEDeviceMap = static_cast<uint8_t>(1u << position);
  version.fCapabilities = CAP_ATA_ID_CMD | CAP_ATAPI_ID_CMD | CAP_SMART_CMD;
  std::memcpy(out.data(), &version, sizeof version);
  return true;
}

}  // namespace

std::unique_ptr<AtaChannel> AtaChannel::Open(const std::string& path, int position,
                                             FaultLog& faults, const AtaHelper* helper) {
  auto opened = SgAtaChannel::Open(path);
  if (auto* direct = std::get_if<SgAtaChannel>(&opened))
    return std::unique_ptr<AtaChannel>(
        new AtaChannel(std::move(*direct), path, position, faults, helper));
  DeviceFault fault = std::get<DeviceFault>(std::move(opened));
  if (fault.kind == FaultKind::PermissionRefused && helper) {
    std::optional<DeviceFault> helperFault = helper->Open(path);
    if (!helperFault)
      return std::unique_ptr<AtaChannel>(
          new AtaChannel(std::nullopt, path, position, faults, helper));
    fault = std::move(*helperFault);
  }
  faults.Record(std::move(fault), position);
  return nullptr;
}

AtaChannel::AtaChannel(std::optional<SgAtaChannel> direct, std::string path, int position,
                       FaultLog& faults, const AtaHelper* helper)
    : direct_(std::move(direct)),
      path_(std::move(path)),
      position_(position),
      faults_(faults),
      helper_(helper) {}

bool AtaChannel::Control(uint32_t controlCode, std::span<const uint8_t> in,
                         std::span<uint8_t> out) {
  if (controlCode == SMART_GET_VERSION) return AnswerVersion(position_, out);
  std::optional<DeviceFault> fault;
  if (direct_) {
    fault = direct_->Send(controlCode, in, out);
    // Opened, but the kernel refused the pass-through itself (no CAP_SYS_RAWIO).
    if (fault && fault->kind == FaultKind::PermissionRefused && helper_)
      fault = helper_->Send(path_, controlCode, in, out);
  } else {
    fault = helper_->Send(path_, controlCode, in, out);
  }
  if (!fault) return true;
  faults_.Record(std::move(*fault), position_);
  return false;
}

}  // namespace dv::linuxdev

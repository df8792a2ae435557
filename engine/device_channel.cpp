#include <cstring>

#include "engine/drive_table.h"

namespace dv {
namespace {

using platform::ChannelTarget;

constexpr std::size_t SECTOR_ANSWER_LENGTH = SENDCMDOUT_HEADER_SIZE + SECTOR_SIZE;

constexpr DriveRequest kEnable{SMART_SEND_DRIVE_COMMAND,
                               SMART_ENABLE_OPERATIONS,
                               ATA_SMART_CMD,
                               0,
                               SENDCMDOUT_HEADER_SIZE,
                               false};
constexpr DriveRequest kDisable{SMART_SEND_DRIVE_COMMAND,
                                SMART_DISABLE_OPERATIONS,
                                ATA_SMART_CMD,
                                0,
                                SENDCMDOUT_HEADER_SIZE,
                                false};
constexpr DriveRequest kReturnStatus{SMART_SEND_DRIVE_COMMAND,
                                     SMART_RETURN_STATUS,
                                     ATA_SMART_CMD,
                                     0,
                                     SENDCMDOUT_HEADER_SIZE + sizeof(IDEREGS),
                                     true};
constexpr DriveRequest kReadValues{SMART_RCV_DRIVE_DATA, SMART_READ_ATTRIBUTE_VALUES, ATA_SMART_CMD,
                                   SECTOR_SIZE,          SECTOR_ANSWER_LENGTH,        true};
constexpr DriveRequest kReadThresholds{SMART_RCV_DRIVE_DATA, SMART_READ_ATTRIBUTE_THRESHOLDS,
                                       ATA_SMART_CMD,        SECTOR_SIZE,
                                       SECTOR_ANSWER_LENGTH, true};

}  // namespace

std::unique_ptr<platform::DeviceChannel> CDriveTable::OpenDriveChannel(int index) {
  switch (osVersion.dwPlatformId) {
    case 1:  // one driver channel serves every position; it picks the drive by its number
      return devices_.OpenChannel(ChannelTarget::SmartDriver());
    case 2:
      return devices_.OpenChannel(ChannelTarget::PhysicalDrive(index));
    default:
      return nullptr;
  }
}

void CDriveTable::PrepareRequest(int index, const DriveRequest& kind) {
  if (kind.clearsBlocks) {
    std::memset(&request, 0, sizeof request);
    std::memset(&response, 0, sizeof response);
  }
  IDEREGS& regs = request.irDriveRegs;
  request.bDriveNumber = static_cast<uint8_t>(index);
  request.cBufferSize = kind.bufferSize;
  regs.bFeaturesReg = kind.features;
  bool smart = kind.command == ATA_SMART_CMD;
  regs.bCylLowReg = smart ? SMART_CYL_LOW : 0;
  regs.bCylHighReg = smart ? SMART_CYL_HI : 0;
  regs.bCommandReg = kind.command;
  regs.bDriveHeadReg = (index == 0 || index == 2) ? 0xA0 : 0xB0;
  // ENABLE leaves the rest alone: every other request clears the blocks, so it is zero already.
  if (kind.clearsBlocks) {
    regs.bSectorCountReg = 0;
    response.cBufferSize = 0;
  }
}

bool CDriveTable::IssueRequest(platform::DeviceChannel* channel, const DriveRequest& kind) {
  if (!channel) return false;
  auto* in = reinterpret_cast<const uint8_t*>(&request);
  auto* out = reinterpret_cast<uint8_t*>(&response);
  return channel->Control(kind.controlCode, {in, SENDCMDIN_HEADER_SIZE}, {out, kind.outputLength});
}

int CDriveTable::SetSmartEnabled(int index, int enable) {
  const DriveRequest& kind = enable ? kEnable : kDisable;
  PrepareRequest(index, kind);
  return IssueRequest(OpenDriveChannel(index).get(), kind) ? 1 : 0;
}

int CDriveTable::ReturnSmartStatus(int index) {
  PrepareRequest(index, kReturnStatus);
  if (!IssueRequest(OpenDriveChannel(index).get(), kReturnStatus)) return -1;
  IDEREGS returned;
  std::memcpy(&returned, response.bBuffer, sizeof returned);
  if (returned.bCylLowReg == SMART_CYL_LOW && returned.bCylHighReg == SMART_CYL_HI) return 0;
  if (returned.bCylLowReg == SMART_CYL_LOW_EXCEEDED &&
      returned.bCylHighReg == SMART_CYL_HI_EXCEEDED)
    return 1;
  return -1;
}

int CDriveTable::ReadAttributeValues(int index) {
  PrepareRequest(index, kReadValues);
  if (!IssueRequest(OpenDriveChannel(index).get(), kReadValues)) return -1;
  std::memcpy(attributeSector.data(), response.bBuffer, SECTOR_SIZE);
  return 1;
}

int CDriveTable::ReadAttributeThresholds(int index) {
  PrepareRequest(index, kReadThresholds);
  if (!IssueRequest(OpenDriveChannel(index).get(), kReadThresholds)) return -1;
  std::memcpy(thresholdSector.data(), response.bBuffer, SECTOR_SIZE);
  return 1;
}

int CDriveTable::GetSmartVersion() {
  auto channel = OpenDriveChannel(0);
  if (!channel) return 0;
  GETVERSIONOUTPARAMS answer{};
  if (!channel->Control(SMART_GET_VERSION, {},
                        {reinterpret_cast<uint8_t*>(&answer), sizeof answer}))
    return 0;
  version = answer;
  return 1;
}

}  // namespace dv

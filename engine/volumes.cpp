// Which volumes lie on a drive, and how full they are.
#include <algorithm>
#include <cstring>

#include "engine/drive_table.h"
#include "engine/identify.h"

namespace dv {
namespace {

using platform::ChannelTarget;

constexpr uint32_t DOS_GENERIC_BLOCK_IOCTL = 0x440D;
constexpr uint32_t GET_DRIVE_MAP_INFO_48 = 0x486F;
constexpr uint32_t GET_DRIVE_MAP_INFO_08 = 0x086F;
constexpr int FIRST_HARD_DISK_UNIT = 0x80;

// One drive-map request; it worked when the request went through and the carry is clear.
bool AskDriveMap(platform::DeviceChannel* vwin32, char letter, uint32_t minorCode,
                 DRIVE_MAP_INFO& answer) {
  if (!vwin32) return false;
  DIOC_REGISTERS registers{};
  registers.reg_EBX = static_cast<uint32_t>(static_cast<uint8_t>(letter)) - 0x60;  // a = 1
  // EDX addresses the answer buffer on the real interface; here the answer travels alongside.
  registers.reg_EDX = 0;
  registers.reg_EAX = DOS_GENERIC_BLOCK_IOCTL;
  registers.reg_ECX = minorCode;
  registers.reg_Flags = CARRY_FLAG;
  answer = DRIVE_MAP_INFO{};
  answer.dmiAllocationLength = sizeof(DRIVE_MAP_INFO);
  return vwin32->DosIoctl(registers, answer) && !(registers.reg_Flags & CARRY_FLAG);
}

}  // namespace

void CDriveTable::AddVolume(int index, const std::string& root) {
  DriveRecord& record = drives[index];
  if (record.volumeCount >= MAX_VOLUMES) return;
  record.volumes[record.volumeCount++].root = root;
}

void CDriveTable::MapDriveLetters(int index) {
  if (osVersion.dwPlatformId == 1)
    MapDriveLettersByBiosUnit(index);
  else
    MapDriveLettersByIdentify(index);
}

// The Windows 95/98 family tells the BIOS disk number of each volume.
void CDriveTable::MapDriveLettersByBiosUnit(int index) {
  auto vwin32 = devices_.OpenChannel(ChannelTarget::Vwin32());
  for (const std::string& root : devices_.LogicalDriveStrings()) {
    if (root.empty()) continue;
    DRIVE_MAP_INFO answer;
    if (!AskDriveMap(vwin32.get(), root[0], GET_DRIVE_MAP_INFO_48, answer) &&
        !AskDriveMap(vwin32.get(), root[0], GET_DRIVE_MAP_INFO_08, answer))
      continue;
    if (answer.dmiInt13Unit == FIRST_HARD_DISK_UNIT + index) AddVolume(index, root);
  }
}

// The NT family: ask each volume for the identify data of the disk beneath it and compare model
// and serial numbers. Two identical drives therefore receive each other's volumes.
void CDriveTable::MapDriveLettersByIdentify(int index) {
  DriveRecord& record = drives[index];
  const DriveRequest kind = IdentifyRequest(record.isAta == 1);
  PrepareRequest(index, kind);
  const std::string model = IdentifyText(record.identify, MODEL_NUMBER);
  const std::string serial = IdentifyText(record.identify, SERIAL_NUMBER);
  for (const std::string& root : devices_.LogicalDriveStrings()) {
    auto channel = devices_.OpenChannel(ChannelTarget::Volume(root));
    bool answered = IssueRequest(channel.get(), kind);
    channel.reset();
    if (!answered) continue;
    Sector answer;
    std::memcpy(answer.data(), response.bBuffer, SECTOR_SIZE);
    FixIdentifyText(answer, MODEL_NUMBER);
    FixIdentifyText(answer, SERIAL_NUMBER);
    if (IdentifyText(answer, MODEL_NUMBER) == model &&
        IdentifyText(answer, SERIAL_NUMBER) == serial)
      AddVolume(index, root);
  }
}

int32_t CDriveTable::DriveUsedPercent(int index) {
  // Summed in 128 bits: a few volumes of the largest sizes a filesystem may report overflow 64,
  // and a wrapped total would make the share nonsense (or a conversion out of range).
  unsigned __int128 sumTotal = 0;
  unsigned __int128 sumFree = 0;
  for (VolumeEntry& volume : drives[index].volumes) {
    if (volume.letter() == '\0') break;
    platform::FreeSpace space;
    if (!devices_.DiskFreeSpace(volume.root, space)) continue;
    space.totalFreeBytes = std::min(space.totalFreeBytes, space.totalBytes);
    volume.totalBytes = space.totalBytes;
    volume.freeBytes = space.totalFreeBytes;
    volume.usedBytes = space.totalBytes - space.totalFreeBytes;
    // An empty volume (total 0) counts as entirely free rather than dividing by zero.
    volume.percentUsed = space.totalBytes == 0
                             ? 0
                             : static_cast<int32_t>(static_cast<double>(volume.usedBytes) /
                                                    static_cast<double>(space.totalBytes) * 100.0);
    volume.percentFree = 100 - volume.percentUsed;
    sumTotal += space.totalBytes;
    sumFree += space.totalFreeBytes;
  }
  if (sumTotal == 0) return 0;
  // Free never exceeds total, so the share lies in 0 to 100; the clamp keeps rounding inside.
  const double percent =
      100.0 - static_cast<double>(sumFree) / static_cast<double>(sumTotal) * 100.0;
  return static_cast<int32_t>(std::clamp(percent, 0.0, 100.0));
}

}  // namespace dv

// Which volumes lie on a drive, and how full they are.
#include <algorithm>
#include <cstring>

#include "engine/ata_health_source.h"
#include "engine/drive_table.h"
#include "engine/identify.h"
#include "engine/nvme_health_source.h"

namespace dv {
namespace {

using platform::ChannelTarget;

constexpr uint8_t DRIVE_MAP_CATEGORY_48 = 0x48;
constexpr uint8_t DRIVE_MAP_CATEGORY_08 = 0x08;
constexpr int FIRST_HARD_DISK_UNIT = 0x80;

// The BIOS unit of the volume with this letter, asked in category 0x48 and, where that fails,
// 0x08; nothing when both fail.
std::optional<uint8_t> AskDriveMap(platform::DeviceChannel* vwin32, char letter) {
  if (!vwin32) return std::nullopt;
  uint8_t unit = 0;
  if (!vwin32->DriveMapUnit(letter, DRIVE_MAP_CATEGORY_48, unit) ||
      !vwin32->DriveMapUnit(letter, DRIVE_MAP_CATEGORY_08, unit))
    return unit;
  return std::nullopt;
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
  platform::OpenedChannel vwin32 = devices_.OpenChannel(ChannelTarget::Vwin32());
  for (const std::string& root : devices_.LogicalDriveStrings()) {
    if (root.empty()) continue;
    std::optional<uint8_t> unit = AskDriveMap(vwin32.channel.get(), root[0]);
    if (unit && *unit == FIRST_HARD_DISK_UNIT + index) AddVolume(index, root);
  }
}

// The NT family: ask each volume for the identify data of the disk beneath it and compare model
// and serial numbers. Two identical drives therefore receive each other's volumes.
void CDriveTable::MapDriveLettersByIdentify(int index) {
  DriveRecord& record = drives[index];
  const std::string model = DriveModel(record);
  const std::string serial = DriveSerial(record);
  for (const std::string& root : devices_.LogicalDriveStrings()) {
    // A volume that cannot be reached (a network share, a CD) is simply not this drive's; nor is
    // one on a disk of the other protocol, which does not answer this drive's identify command.
    platform::OpenedChannel volume = devices_.OpenChannel(ChannelTarget::Volume(root));
    if (record.IsNvme()) {
      std::optional<NvmeIdentity> answer =
          NvmeHealthSource(volume.channel.get(), index).IdentifyController();
      if (answer && answer->model == model && answer->serial == serial) AddVolume(index, root);
      continue;
    }
    std::optional<Sector> answer =
        AtaHealthSource(volume.channel.get(), index).Identify(record.isAta == 1);
    volume.channel.reset();
    if (!answer) continue;
    FixIdentifyText(*answer, MODEL_NUMBER);
    FixIdentifyText(*answer, SERIAL_NUMBER);
    if (IdentifyText(*answer, MODEL_NUMBER) == model &&
        IdentifyText(*answer, SERIAL_NUMBER) == serial)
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

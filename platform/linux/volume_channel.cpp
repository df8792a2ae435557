#include "platform/linux/volume_channel.h"

#include "platform/linux/ata_channel.h"

namespace dv::linuxdev {

VolumeChannel::VolumeChannel(std::string root, std::vector<Disk> disks,
                             PositionDevice positionDevice, const AtaHelper* helper)
    : DeviceChannel(std::move(root)),
      disks_(std::move(disks)),
      positionDevice_(std::move(positionDevice)),
      helper_(helper) {}

const VolumeChannel::Disk& VolumeChannel::DiskFor(int position) const {
  if (std::optional<DeviceNumber> wanted = positionDevice_(position))
    for (const Disk& disk : disks_)
      if (disk.number == wanted) return disk;
  return disks_.front();
}

platform::DeviceResult VolumeChannel::Ata(const platform::AtaCommand& command, Sector& sector,
                                          platform::AtaRegisters& returned) {
  auto disk = AtaChannel::Open(DiskFor(command.position).path, helper_);
  if (auto* fault = std::get_if<platform::DeviceFault>(&disk)) return *fault;
  return std::get<std::unique_ptr<AtaChannel>>(disk)->Ata(command, sector, returned);
}

}  // namespace dv::linuxdev

#include "platform/linux/volume_channel.h"

#include "platform/linux/ata_channel.h"

namespace dv::linuxdev {

VolumeChannel::VolumeChannel(std::string root, std::vector<Disk> disks,
                             PositionDevice positionDevice, FaultLog& faults,
                             const AtaHelper* helper)
    : root_(std::move(root)),
      disks_(std::move(disks)),
      positionDevice_(std::move(positionDevice)),
      faults_(faults),
      helper_(helper) {}

const VolumeChannel::Disk& VolumeChannel::DiskFor(int position) const {
  if (std::optional<DeviceNumber> wanted = positionDevice_(position))
    for (const Disk& disk : disks_)
      if (disk.number == wanted) return disk;
  return disks_.front();
}

bool VolumeChannel::Control(uint32_t controlCode, std::span<const uint8_t> in,
                            std::span<uint8_t> out) {
  int position = -1;
  if (in.size() >= SENDCMDIN_HEADER_SIZE) position = in[offsetof(SENDCMDINPARAMS, bDriveNumber)];
  std::unique_ptr<AtaChannel> disk = AtaChannel::Open(DiskFor(position).path, -1, faults_, helper_);
  return disk && disk->Control(controlCode, in, out);
}

}  // namespace dv::linuxdev

/*
 * Routes each ATA or NVMe admin command for a volume to one of its disks, chosen by the command's
 * drive position, and opens a new channel to that disk for every command. DiskFor asks
 * positionDevice_ for the position's device number and matches it against the disks. Ata and
 * NvmeAdmin pass helper_ to the opener, return its fault as the result, or else forward the
 * command.
 */
#include "platform/linux/volume_channel.h"

#include "platform/linux/ata_channel.h"
#include "platform/linux/nvme_channel.h"

namespace dv::linuxdev {

VolumeChannel::VolumeChannel(std::string root, std::vector<Disk> disks,
                             PositionDevice positionDevice, const AtaHelper* helper)
    : DeviceChannel(std::move(root)),
      disks_(std::move(disks)),
      positionDevice_(std::move(positionDevice)),
      helper_(helper) {}

const VolumeChannel::Disk& VolumeChannel::DiskFor(int position) const {
  // A disk whose number is empty never matches, because wanted always holds a value here.
  if (std::optional<DeviceNumber> wanted = positionDevice_(position))
    for (const Disk& disk : disks_)
      if (disk.number == wanted) return disk;
  // Relies on disks_ not being empty. A position with no device, or with one that is not among the
  // disks, lands here.
  return disks_.front();
}

platform::DeviceResult VolumeChannel::Ata(const platform::AtaCommand& command, Sector& sector,
                                          platform::AtaRegisters& returned) {
  auto disk = AtaChannel::Open(DiskFor(command.position).path, helper_);
  if (auto* fault = std::get_if<platform::DeviceFault>(&disk)) return *fault;
  return std::get<std::unique_ptr<AtaChannel>>(disk)->Ata(command, sector, returned);
}

platform::DeviceResult VolumeChannel::NvmeAdmin(const platform::NvmeAdminCommand& command,
                                                std::span<uint8_t> data, uint32_t& result) {
  // rfind at 0 is a prefix test: "/dev/sda" is refused here, "/dev/nvme0n1" goes on.
  const std::string& path = DiskFor(command.position).path;
  // Only an NVMe namespace takes them; no other disk is opened (or a helper started) to learn so.
  if (path.rfind("/dev/nvme", 0) != 0)
    return platform::DeviceFault{platform::FaultKind::NotThisProtocol, path,
                                 "it takes no NVMe admin commands", platform::Protocol::Nvme};
  auto disk = NvmeChannel::Open(path, helper_);
  if (auto* fault = std::get_if<platform::DeviceFault>(&disk)) return *fault;
  return std::get<std::unique_ptr<NvmeChannel>>(disk)->NvmeAdmin(command, data, result);
}

}  // namespace dv::linuxdev

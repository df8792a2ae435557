// The one interface through which the engine reaches drives and volumes. A backend (real Linux
// devices, or a simulated drive bay) implements it; the engine never knows which one it talks to.
// Commands cross it typed (an ATA taskfile, an NVMe admin command), and a failure crosses it as
// the fault that says why.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/ata_command.h"
#include "platform/device_fault.h"
#include "platform/nvme_command.h"

namespace dv::platform {

// What a channel is opened to.
struct ChannelTarget {
  enum class Kind {
    SmartDriver,    // the S.M.A.R.T. driver shared by all positions (platform family 1)
    PhysicalDrive,  // one physical drive by position (platform family 2)
    Volume,         // the disk beneath a mounted volume, named by its root
    Vwin32,         // the DOS IOCTL device of platform family 1, for the drive map
  };
  Kind kind = Kind::SmartDriver;
  int index = 0;     // PhysicalDrive only
  std::string root;  // Volume only

  static ChannelTarget SmartDriver() { return {Kind::SmartDriver, 0, {}}; }
  static ChannelTarget PhysicalDrive(int i) { return {Kind::PhysicalDrive, i, {}}; }
  static ChannelTarget Volume(std::string r) { return {Kind::Volume, 0, std::move(r)}; }
  static ChannelTarget Vwin32() { return {Kind::Vwin32, 0, {}}; }

  // The name used in request traces: "smartvsd", "drive:N", "volume:ROOT" or "vwin32".
  std::string Name() const;
};

// What the S.M.A.R.T. driver of the Windows 95/98 family says of itself.
struct SmartDriverVersion {
  uint8_t bVersion = 0;
  uint8_t bRevision = 0;
  uint8_t bIDEDeviceMap = 0;  // bits 0-3: an ATA device at position 0-3; bits 4-7: ATAPI
  uint32_t fCapabilities = 0;
};

// Nothing when a command worked, else why it did not.
using DeviceResult = std::optional<DeviceFault>;

// An open channel; closing it is destroying it.
class DeviceChannel {
 public:
  // `device` names the channel in the faults it reports; `protocol` is the command set of the
  // drive it reaches, which decides how the engine asks that drive.
  explicit DeviceChannel(std::string device, Protocol protocol = Protocol::Ata)
      : device_(std::move(device)), protocol_(protocol) {}
  virtual ~DeviceChannel() = default;

  // One ATA command. A data-in command's sector lands in `sector`; the drive's output registers
  // in `returned` when the command asks for them. Both are unspecified after a fault.
  virtual DeviceResult Ata(const AtaCommand& command, Sector& sector, AtaRegisters& returned) = 0;

  // One NVMe admin command; `data` takes what the controller returns and `result` its
  // completion's command-specific dword. A channel to anything but an NVMe controller says it
  // is not one.
  virtual DeviceResult NvmeAdmin(const NvmeAdminCommand& command, std::span<uint8_t> data,
                                 uint32_t& result);

  // The S.M.A.R.T. driver's version request. Only the driver channels of the Windows families
  // have one.
  virtual DeviceResult DriverVersion(SmartDriverVersion& version);

  // The Windows 95/98 drive-map request through the VWIN32 device: the BIOS disk unit beneath
  // the volume with drive letter `letter`, asked in `category` 0x48 or 0x08. A fault also when
  // the system answers that it failed (the carry flag).
  virtual DeviceResult DriveMapUnit(char letter, uint8_t category, uint8_t& int13Unit);

  const std::string& device() const { return device_; }
  Protocol protocol() const { return protocol_; }

 protected:
  DeviceFault NoSuchRequest(const std::string& what) const;

 private:
  std::string device_;
  Protocol protocol_;
};

// A channel, or why it could not be opened.
struct OpenedChannel {
  std::unique_ptr<DeviceChannel> channel;
  DeviceFault fault;  // meaningful only without a channel

  explicit operator bool() const { return channel != nullptr; }
};

// Free-space figures of one volume.
struct FreeSpace {
  uint64_t totalBytes = 0;
  uint64_t totalFreeBytes = 0;
};

class DevicePlatform {
 public:
  virtual ~DevicePlatform() = default;

  // 1: the Windows 95/98 family (driver channel, device map, BIOS units); 2: the NT family.
  virtual int PlatformId() const = 0;

  virtual OpenedChannel OpenChannel(const ChannelTarget& target) = 0;

  // The roots of the volumes, in the order the system lists them.
  virtual std::vector<std::string> LogicalDriveStrings() = 0;

  // Free space of the volume with this root; false when the query fails.
  virtual bool DiskFreeSpace(const std::string& root, FreeSpace& space) = 0;

  // The device that stands at a drive position, as a user names it ("/dev/sda"; a simulated
  // bay's channel name, "drive:0"); empty where nothing does.
  virtual std::string DevicePath(int position) const {
    return ChannelTarget::PhysicalDrive(position).Name();
  }

  // Whether the faults of this backend's channels tell a user something: true for real
  // devices; a simulated bay stands for a platform whose channels never said why.
  virtual bool ExplainsFaults() const { return true; }
};

}  // namespace dv::platform

// The one interface through which the engine reaches drives and volumes. A backend (real Linux
// devices, or a simulated drive bay) implements it; the engine never knows which one it talks to.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/smart_ioctl.h"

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

// An open channel; closing it is destroying it.
class DeviceChannel {
 public:
  virtual ~DeviceChannel() = default;

  // One synchronous I/O-control request. `in` is what the caller sends, `out` the room for the
  // answer. Returns false when the request fails for any reason; `out` is then unspecified.
  virtual bool Control(uint32_t controlCode, std::span<const uint8_t> in,
                       std::span<uint8_t> out) = 0;

  // A DOS IOCTL through the VWIN32 device. The registers go in and come back; the drive map
  // answer, which the real interface addresses through EDX, is passed alongside.
  virtual bool DosIoctl(DIOC_REGISTERS& registers, DRIVE_MAP_INFO& answer) {
    (void)registers;
    (void)answer;
    return false;
  }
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

  // Opens a channel, or returns null when it cannot be opened.
  virtual std::unique_ptr<DeviceChannel> OpenChannel(const ChannelTarget& target) = 0;

  // The roots of the volumes, in the order the system lists them.
  virtual std::vector<std::string> LogicalDriveStrings() = 0;

  // Free space of the volume with this root; false when the query fails.
  virtual bool DiskFreeSpace(const std::string& root, FreeSpace& space) = 0;

  // Why drives could not be reached, for the user: the latest reason of each drive position
  // whose channel or request failed ("/dev/sda: permission refused: …"), joined by "; ". Empty
  // when nothing failed or the backend does not say (the simulated bay).
  virtual std::string DeviceTrouble() const { return {}; }
};

}  // namespace dv::platform

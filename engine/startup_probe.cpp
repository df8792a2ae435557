// The start-up probe: which positions hold a drive that can be monitored.
#include "engine/drive_table.h"
#include "engine/startup_messages.h"

namespace dv {

// Opening drive 0 is the gate for the whole probe. Platform 1 reads the device map and identifies
// every position over that one channel. Platform 2 opens each position on its own. Any other
// platform id runs neither branch, so it ends with nothing to monitor.
void CDriveTable::ProbeDrives() {
  osVersion = OSVERSIONINFOA{};
  osVersion.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
  osVersion.dwPlatformId = static_cast<uint32_t>(devices_.PlatformId());

  if (!OpenDriveChannel(0)) {
    nothingToMonitor = 1;
    if (hooks.showMessage)
      hooks.showMessage(osVersion.dwPlatformId == 2 ? MESSAGE_NO_DRIVE_HANDLE : MESSAGE_NO_DRIVER);
    return;
  }
  nothingToMonitor = 0;
  GetSmartVersion();

  // An identify sector whose words 1 and 54 are both zero counts as no drive.
  auto hasGeometry = [this](int index) { return drives[index].Word(1) || drives[index].Word(54); };
  if (osVersion.dwPlatformId == 1) {
    ApplyDeviceMap();
    auto channel = OpenDriveChannel(0);
    for (int index = 0; index < DRIVE_COUNT; ++index) {
      if (!channel || !IdentifyDrive(channel.get(), index)) continue;
      DriveRecord& record = drives[index];
      if (hasGeometry(index)) {
        // This overrides ApplyDeviceMap: an identified position with geometry is marked ATA even
        // if its ATAPI bit was set.
        record.isAta = record.present = 1;
        record.smartCapable = ConfirmSmartDrive(index);
      } else {
        record.isAta = record.present = 0;
      }
    }
  } else if (osVersion.dwPlatformId == 2) {
    for (int index = 0; index < DRIVE_COUNT; ++index) {
      auto channel = OpenDriveChannel(index);
      if (!channel) continue;
      DriveRecord& record = drives[index];
      // These flags must be set before identifying, because IdentifyDrive reads isAta and
      // ConfirmSmartDrive requires isAta == 1. NVMe drives pass that test too.
      record.isAta = record.present = 1;
      if (channel->protocol() == platform::Protocol::Nvme) {
        // An NVMe drive has no geometry to test: a controller that identifies itself is a drive.
        record.protocol = platform::Protocol::Nvme;
        if (IdentifyNvmeDrive(channel.get(), index)) record.smartCapable = ConfirmSmartDrive(index);
        continue;
      }
      if (!IdentifyDrive(channel.get(), index)) continue;
      if (hasGeometry(index))
        record.smartCapable = ConfirmSmartDrive(index);
      else
        record.present = 0;
    }
  }

  for (const DriveRecord& record : drives)
    if (record.smartCapable) return;
  nothingToMonitor = 1;
  if (hooks.showMessage) hooks.showMessage(MESSAGE_NO_SMART_DRIVES);
}

void CDriveTable::ApplyDeviceMap() {
  for (int n = 0; n < DRIVE_COUNT; ++n) {
    // Bit n marks position n as ATA and bit 4 + n as ATAPI. Example: map 0x11 leaves position 0
    // present with isAta 0.
    if (version.bIDEDeviceMap & (1 << n)) drives[n].present = drives[n].isAta = 1;
  }
  // An ATAPI bit wins over an ATA bit of the same position.
  for (int n = 0; n < DRIVE_COUNT; ++n) {
    if (version.bIDEDeviceMap & (1 << (4 + n))) {
      drives[n].present = 1;
      drives[n].isAta = 0;
    }
  }
}

int CDriveTable::ConfirmSmartDrive(int index) {
  startupStatus[index] = CheckDriveStatus(index);
  // The status check also records a failure when it finds one, so a drive failing at start-up is
  // recorded here. startupStatus is kept even when the drive is rejected.
  if (*startupStatus[index] != STATUS_NO_VERDICT && drives[index].isAta == 1) return 1;
  drives[index].smartCapable = 0;
  return 0;
}

}  // namespace dv

// An ATA drive as a health source: its S.M.A.R.T. commands sent over one channel, their answers
// decoded, and the status check built from them (the drive's own verdict, asked twice, with the
// comparison of attribute values and thresholds where the drive gives none).
#pragma once

#include <optional>

#include "engine/health_source.h"
#include "platform/device_platform.h"

namespace dv {

// The last entry at or below its threshold decides: 1 when it is a pre-failure attribute, 2
// when an advisory one; 0 when none is. Entry i of one sector pairs with entry i of the other.
int EvaluateAttributeSectors(const Sector& values, const Sector& thresholds);

// What CHECK POWER MODE tells of a drive.
enum class PowerState {
  Spinning,  // active or idle: a check costs it nothing
  SpunDown,  // in standby, or asleep (a sleeping drive does not answer): a check would wake it
  Unknown,   // the command never reached the drive: only a check can tell more
};

class AtaHealthSource : public HealthSource {
 public:
  // `channel` reaches the drive at `index`; null makes every command fail.
  AtaHealthSource(platform::DeviceChannel* channel, int index) : channel_(channel), index_(index) {}

  // SMART ENABLE (or DISABLE) OPERATIONS; whether the drive took it.
  bool SetEnabled(bool enable);
  // SMART RETURN STATUS: 0 no threshold exceeded, 1 exceeded, -1 no readable answer.
  int ReturnStatus();
  std::optional<Sector> ReadValues();
  std::optional<Sector> ReadThresholds();
  // The identify sector as the drive sends it, before any fix-up.
  std::optional<Sector> Identify(bool isAta);
  // CHECK POWER MODE, which a drive answers without spinning up.
  PowerState CheckPowerMode();

  // The status check: enable, then the drive's verdict; without one, the attribute values are
  // read and compared with the thresholds. The values are read twice on that path, as the check
  // has always sent them: once to learn whether there are any, once for the comparison.
  HealthReading Check() override;

  // Why the latest command failed, if it did.
  const std::optional<platform::DeviceFault>& lastFault() const { return lastFault_; }

 private:
  platform::DeviceResult Send(const platform::AtaCommand& command, Sector& sector,
                              platform::AtaRegisters& returned);
  std::optional<Sector> Read(uint8_t feature);

  platform::DeviceChannel* channel_;
  int index_;
  std::optional<platform::DeviceFault> lastFault_;
};

}  // namespace dv

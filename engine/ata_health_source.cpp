#include "engine/ata_health_source.h"

#include "engine/ata_commands.h"

namespace dv {
namespace {

constexpr int ATTRIBUTE_ENTRIES = 30;
constexpr int PRE_FAILURE_FLAG = 0x0001;

}  // namespace

int EvaluateAttributeSectors(const Sector& values, const Sector& thresholds) {
  int result = STATUS_GOOD;
  for (int i = 0; i < ATTRIBUTE_ENTRIES; ++i) {
    const uint8_t* value = &values[2 + 12 * i];
    const uint8_t* threshold = &thresholds[2 + 12 * i];
    uint8_t id = value[0];
    int flags = value[1] | (value[2] << 8);
    uint8_t current = value[3];
    uint8_t limit = threshold[1];
    if (id != 0 && current != 0 && limit != 0 && current <= limit)
      result = (flags & PRE_FAILURE_FLAG) ? STATUS_FAILURE : STATUS_ADVISORY;
  }
  return result;
}

platform::DeviceResult AtaHealthSource::Send(const platform::AtaCommand& command, Sector& sector,
                                             platform::AtaRegisters& returned) {
  // Without a channel the reason is the open's, which the caller already has.
  if (!channel_) return platform::DeviceFault{platform::FaultKind::NoSuchDevice, {}, "no channel"};
  platform::DeviceResult fault = channel_->Ata(command, sector, returned);
  if (fault) lastFault_ = fault;
  return fault;
}

bool AtaHealthSource::SetEnabled(bool enable) {
  Sector unused;
  platform::AtaRegisters returned;
  return !Send(SmartCommand(index_, enable ? SMART_ENABLE_OPERATIONS : SMART_DISABLE_OPERATIONS),
               unused, returned);
}

int AtaHealthSource::ReturnStatus() {
  Sector unused;
  platform::AtaRegisters returned;
  if (Send(SmartCommand(index_, SMART_RETURN_STATUS), unused, returned)) return -1;
  if (returned.lbaMid == SMART_CYL_LOW && returned.lbaHigh == SMART_CYL_HI) return 0;
  if (returned.lbaMid == SMART_CYL_LOW_EXCEEDED && returned.lbaHigh == SMART_CYL_HI_EXCEEDED)
    return 1;
  return -1;
}

std::optional<Sector> AtaHealthSource::Read(uint8_t feature) {
  Sector sector{};
  platform::AtaRegisters returned;
  if (Send(SmartCommand(index_, feature), sector, returned)) return std::nullopt;
  return sector;
}

std::optional<Sector> AtaHealthSource::ReadValues() {
  return Read(SMART_READ_ATTRIBUTE_VALUES);
}

std::optional<Sector> AtaHealthSource::ReadThresholds() {
  return Read(SMART_READ_ATTRIBUTE_THRESHOLDS);
}

std::optional<Sector> AtaHealthSource::Identify(bool isAta) {
  Sector sector{};
  platform::AtaRegisters returned;
  if (Send(IdentifyCommand(index_, isAta), sector, returned)) return std::nullopt;
  return sector;
}

PowerState AtaHealthSource::CheckPowerMode() {
  Sector unused;
  platform::AtaRegisters returned;
  if (platform::DeviceResult fault = Send(CheckPowerModeCommand(index_), unused, returned)) {
    // A drive in sleep mode answers nothing until it is reset; one that refuses or does not
    // answer is taken to sleep. A command that never reached a drive tells nothing of it.
    switch (fault->kind) {
      case platform::FaultKind::DeviceAborted:
      case platform::FaultKind::Timeout:
      case platform::FaultKind::IoError:
        return PowerState::SpunDown;
      default:
        return PowerState::Unknown;
    }
  }
  // The sector count: 0x00 standby, 0x01 standby (by the extended power conditions), 0x40 spun
  // down with its non-volatile cache active; 0x41, 0x80-0x83 and 0xFF spinning.
  switch (returned.count) {
    case 0x00:
    case 0x01:
    case 0x40:
      return PowerState::SpunDown;
    default:
      return PowerState::Spinning;
  }
}

HealthReading AtaHealthSource::Check() {
  HealthReading reading;
  auto done = [&](int status) {
    reading.status = status;
    reading.fault = lastFault_;
    return reading;
  };
  if (!SetEnabled(true)) return done(STATUS_NO_VERDICT);
  int first = ReturnStatus();
  if (first == 0 || first == 1) {
    // The drive has a verdict; a second answer decides, and anything but "good" is a failure.
    return done(ReturnStatus() == 0 ? STATUS_GOOD : STATUS_FAILURE);
  }
  reading.values = ReadValues();
  if (!reading.values) return done(STATUS_NO_VERDICT);
  // A failed read here leaves no sector to compare with: no verdict then, rather than a
  // comparison with a sector of another drive or another time.
  std::optional<Sector> values = ReadValues();
  if (values) reading.values = values;
  if (!values) return done(STATUS_NO_VERDICT);
  reading.thresholds = ReadThresholds();
  if (!reading.thresholds) return done(STATUS_NO_VERDICT);
  return done(EvaluateAttributeSectors(*values, *reading.thresholds));
}

}  // namespace dv

// Translates one ATA command into an ATA PASS-THROUGH (16) command and judges what the SCSI layer
// answered. Pure functions: the SG_IO call itself lives in the channel.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "platform/ata_command.h"
#include "platform/device_fault.h"
#include "platform/linux/ata_sense.h"

namespace dv::linuxdev {

inline constexpr uint8_t ATA_PASS_THROUGH_16 = 0x85;

using platform::DeviceFault;
using platform::FaultKind;

// How one command travels to the drive.
struct PassThroughPlan {
  std::array<uint8_t, 16> cdb{};
  bool dataIn = false;          // the drive sends one 512-byte sector
  bool wantsRegisters = false;  // CK_COND: the output registers are the answer
};

// The plan for a command, or the reason it is not sent. Only IDENTIFY (DEVICE and PACKET DEVICE),
// the S.M.A.R.T. sub-commands the engine uses and CHECK POWER MODE are passed on, each with the
// data phase and answer it has; the register values go to the taskfile unchanged.
std::variant<PassThroughPlan, DeviceFault> PlanPassThrough(const platform::AtaCommand& command);

// What SG_IO reported for one command.
struct ScsiOutcome {
  uint8_t status = 0;  // SCSI status byte
  uint16_t hostStatus = 0;
  uint16_t driverStatus = 0;
  int residual = 0;  // data bytes not transferred
  std::span<const uint8_t> sense;
};

// Whether the command worked; on success, the output registers when the sense carried them
// (error in `features`, status in `command`).
std::variant<std::optional<platform::AtaRegisters>, DeviceFault> JudgeOutcome(
    const PassThroughPlan& plan, const ScsiOutcome& outcome);

}  // namespace dv::linuxdev

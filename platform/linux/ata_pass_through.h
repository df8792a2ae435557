// Translates one S.M.A.R.T. drive request (the 32-byte request header) into an ATA PASS-THROUGH
// (16) command, judges what the SCSI layer answered, and writes the drive's answer back in the
// layout the engine reads. Pure functions: the SG_IO call itself lives in the channel.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "platform/linux/ata_sense.h"
#include "platform/linux/device_fault.h"

namespace dv::linuxdev {

inline constexpr uint8_t ATA_PASS_THROUGH_16 = 0x85;

// How one request travels to the drive.
struct PassThroughPlan {
  std::array<uint8_t, 16> cdb{};
  bool dataIn = false;           // the drive sends one 512-byte sector
  bool wantsRegisters = false;   // CK_COND: the output registers are the answer
  std::size_t answerLength = 0;  // bytes of the answer: 16-byte header plus data or registers
};

// The plan for a request, or the reason it is not sent. Only IDENTIFY (DEVICE and PACKET
// DEVICE) and the S.M.A.R.T. sub-commands the engine uses are passed on, each under the control
// code it belongs to; the register values go to the taskfile unchanged.
std::variant<PassThroughPlan, DeviceFault> PlanPassThrough(uint32_t controlCode,
                                                           std::span<const uint8_t> in,
                                                           std::size_t outputRoom);

// What SG_IO reported for one command.
struct ScsiOutcome {
  uint8_t status = 0;  // SCSI status byte
  uint16_t hostStatus = 0;
  uint16_t driverStatus = 0;
  int residual = 0;  // data bytes not transferred
  std::span<const uint8_t> sense;
};

// Whether the command worked; on success, the output registers when the sense carried them.
std::variant<std::optional<AtaRegisters>, DeviceFault> JudgeOutcome(const PassThroughPlan& plan,
                                                                    const ScsiOutcome& outcome);

// Writes the answer: the 16-byte header (data size, clean driver status) and the sector, or,
// for a register request, the registers as an IDEREGS (error in the features byte, status in
// the command byte).
void WriteAnswer(const PassThroughPlan& plan, std::span<const uint8_t> sector,
                 const std::optional<AtaRegisters>& registers, std::span<uint8_t> out);

}  // namespace dv::linuxdev

/*
 * Turns one ATA command into an ATA PASS-THROUGH (16) CDB, then reads what SCSI reported back into
 * output registers or a fault. PlanPassThrough sorts the command by ShapeOf. It refuses anything
 * outside the allowed set, or any command whose declared data phase and answer differ from its
 * shape, and otherwise fills the CDB. The caller runs SG_IO and passes the ScsiOutcome, with the
 * same plan, to JudgeOutcome. That checks transport codes first, then sense data, then what the
 * plan expects, so a transport failure is never reported as a missing register answer.
 */
#include "platform/linux/ata_pass_through.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace dv::linuxdev {
namespace {

// PROTOCOL field (byte 1, bits 4-1).
constexpr uint8_t PROTOCOL_NON_DATA = 3;
constexpr uint8_t PROTOCOL_PIO_DATA_IN = 4;
// Byte 2: CK_COND, T_DIR (from the device), BYT_BLOK (count in blocks), T_LENGTH in COUNT.
constexpr uint8_t CK_COND = 0x20;
constexpr uint8_t T_DIR_IN = 0x08;
constexpr uint8_t BYT_BLOK = 0x04;
constexpr uint8_t T_LENGTH_COUNT = 0x02;

// SCSI status and transport codes that SG_IO reports.
constexpr uint8_t SCSI_GOOD = 0x00;
constexpr uint8_t SCSI_CHECK_CONDITION = 0x02;
constexpr uint16_t DID_NO_CONNECT = 0x01;
constexpr uint16_t DID_TIME_OUT = 0x03;
constexpr uint16_t DID_BAD_TARGET = 0x04;
constexpr uint16_t DRIVER_SENSE = 0x08;
constexpr uint16_t DRIVER_TIMEOUT = 0x06;

// DataIn means one sector comes back. NonData means nothing comes back. Registers means no data
// comes back and the output registers are the answer (CK_COND).
enum class Shape { DataIn, NonData, Registers };

// Prints at least two uppercase hex digits after 0x, for example 10 as 0x0A. Wider values keep all
// their digits, so a 16-bit status of 0x0108 prints as 0x108.
std::string Hex2(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

// Which shape a command has, or nothing for a command this channel does not pass on.
std::optional<Shape> ShapeOf(const platform::AtaRegisters& regs) {
  // For the SMART command, the features register picks the sub-command. Any other features value,
  // like any other command, falls through to nothing and is refused.
  switch (regs.command) {
    case ATA_IDENTIFY_DEVICE:
    case ATA_IDENTIFY_PACKET_DEVICE:
      return Shape::DataIn;
    case ATA_CHECK_POWER_MODE:
      return Shape::Registers;
    case ATA_SMART_CMD:
      switch (regs.features) {
        case SMART_READ_ATTRIBUTE_VALUES:
        case SMART_READ_ATTRIBUTE_THRESHOLDS:
          return Shape::DataIn;
        case SMART_ENABLE_OPERATIONS:
        case SMART_DISABLE_OPERATIONS:
          return Shape::NonData;
        case SMART_RETURN_STATUS:
          return Shape::Registers;
      }
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::variant<PassThroughPlan, DeviceFault> PlanPassThrough(const platform::AtaCommand& command) {
  const platform::AtaRegisters& regs = command.registers;
  std::optional<Shape> shape = ShapeOf(regs);
  if (!shape)
    return DeviceFault{FaultKind::BadRequest,
                       {},
                       "command " + Hex2(regs.command) + " features " + Hex2(regs.features) +
                           " is not an identify, S.M.A.R.T. or power mode query"};
  // The caller's data phase and register request must both match the shape. For example, SMART
  // RETURN STATUS sent with data In, or without returnsRegisters, is refused, so a plan never
  // expects a transfer the drive will not make.
  const bool dataIn = command.data == platform::AtaData::In;
  if (dataIn != (*shape == Shape::DataIn) ||
      command.returnsRegisters != (*shape == Shape::Registers))
    return DeviceFault{FaultKind::BadRequest,
                       {},
                       "command " + Hex2(regs.command) + " with the wrong data phase or answer"};

  PassThroughPlan plan;
  plan.dataIn = dataIn;
  plan.wantsRegisters = command.returnsRegisters;
  auto& cdb = plan.cdb;
  cdb[0] = ATA_PASS_THROUGH_16;
  // PROTOCOL occupies bits 4-1 of byte 1, hence the shift: PIO data-in (4) becomes 0x08 and
  // non-data (3) becomes 0x06.
  cdb[1] = static_cast<uint8_t>((plan.dataIn ? PROTOCOL_PIO_DATA_IN : PROTOCOL_NON_DATA) << 1);
  cdb[2] = plan.dataIn ? (T_DIR_IN | BYT_BLOK | T_LENGTH_COUNT) : 0;
  // CK_COND makes the translator return the output registers in the sense data even on success.
  // JudgeOutcome needs those registers for Registers-shape commands.
  if (plan.wantsRegisters) cdb[2] |= CK_COND;
  // Only the odd bytes of each field pair are filled. The extended halves (bytes 3, 5, 7, 9 and
  // 11) stay zero from the cdb{} initialiser, so the command goes out as a 28-bit taskfile.
  cdb[4] = regs.features;
  cdb[6] = regs.count;
  cdb[8] = regs.lbaLow;    // LBA 7:0
  cdb[10] = regs.lbaMid;   // LBA 15:8
  cdb[12] = regs.lbaHigh;  // LBA 23:16
  cdb[13] = regs.device;
  cdb[14] = regs.command;
  return plan;
}

std::variant<std::optional<platform::AtaRegisters>, DeviceFault> JudgeOutcome(
    const PassThroughPlan& plan, const ScsiOutcome& outcome) {
  auto fault = [](FaultKind kind, std::string detail) {
    return DeviceFault{kind, {}, std::move(detail)};
  };
  // The driver code is the low four bits only: 0x28 gives 0x08, DRIVER_SENSE, which by itself only
  // says sense data is present.
  uint16_t driverCode = outcome.driverStatus & 0x0F;
  // Timeouts are tested first so that a timed-out command is reported as Timeout rather than as a
  // general transport error.
  if (outcome.hostStatus == DID_TIME_OUT || driverCode == DRIVER_TIMEOUT)
    return fault(FaultKind::Timeout, {});
  if (outcome.hostStatus == DID_NO_CONNECT || outcome.hostStatus == DID_BAD_TARGET)
    return fault(FaultKind::NoSuchDevice, "the device is not connected");
  if (outcome.hostStatus != 0)
    return fault(FaultKind::IoError, "transport error, host status " + Hex2(outcome.hostStatus));
  if (driverCode != 0 && driverCode != DRIVER_SENSE)
    return fault(FaultKind::IoError, "driver status " + Hex2(outcome.driverStatus));

  std::optional<SenseInfo> sense = ParseSense(outcome.sense);
  // ERR, DF or BSY in the returned status means the drive failed the command, whatever sense key
  // the translator chose, so the status is checked before the key.
  if (sense && sense->registers) {
    const SenseRegisters& regs = *sense->registers;
    if (regs.status & (ATA_STATUS_ERR | ATA_STATUS_DF | ATA_STATUS_BSY))
      return fault(FaultKind::DeviceAborted,
                   "status " + Hex2(regs.status) + ", error " + Hex2(regs.error));
  }
  if (sense) {
    std::string code = "sense key " + Hex2(sense->senseKey) + ", code " + Hex2(sense->asc) + "/" +
                       Hex2(sense->ascq);
    switch (sense->senseKey) {
      // These keys are not failures. A CHECK CONDITION that carries one of them, as a CK_COND
      // answer may, goes on to the checks below.
      case SENSE_NO_SENSE:
      case SENSE_RECOVERED_ERROR:
        break;
      case SENSE_ILLEGAL_REQUEST:
        return fault(FaultKind::NotThisProtocol,
                     "the device refused ATA pass-through (" + code + ")");
      case SENSE_ABORTED_COMMAND:
        return fault(FaultKind::DeviceAborted, code);
      default:
        return fault(FaultKind::IoError, code);
    }
  } else if (outcome.status == SCSI_CHECK_CONDITION) {
    return fault(FaultKind::IoError, "check condition without readable sense data");
  }
  if (outcome.status != SCSI_GOOD && outcome.status != SCSI_CHECK_CONDITION)
    return fault(FaultKind::IoError, "SCSI status " + Hex2(outcome.status));

  // A Registers-shape command is judged only by its registers, so success without them is a fault
  // of its own.
  if (plan.wantsRegisters && !(sense && sense->registers)) return fault(FaultKind::NoRegisters, {});
  // The residual counts bytes not transferred. A residual of 12 is reported as "500 of 512 bytes".
  if (plan.dataIn && outcome.residual != 0)
    return fault(FaultKind::IoError, "short transfer, " +
                                         std::to_string(SECTOR_SIZE - outcome.residual) + " of " +
                                         std::to_string(SECTOR_SIZE) + " bytes");
  // Other commands may succeed without registers. When the sense data does carry registers, they
  // are returned even though none were asked for.
  if (!sense || !sense->registers) return std::nullopt;
  const SenseRegisters& r = *sense->registers;
  return platform::AtaRegisters{r.error,   r.count,  r.lbaLow, r.lbaMid,
                                r.lbaHigh, r.device, r.status};
}

}  // namespace dv::linuxdev

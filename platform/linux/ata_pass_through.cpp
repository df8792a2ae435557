#include "platform/linux/ata_pass_through.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/smart_ioctl.h"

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

enum class Shape { DataIn, NonData, Registers };

std::string Hex2(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

// Which shape a command has, or nothing for a command this channel does not pass on.
std::optional<Shape> ShapeOf(const IDEREGS& regs) {
  switch (regs.bCommandReg) {
    case ATA_IDENTIFY_DEVICE:
    case ATA_IDENTIFY_PACKET_DEVICE:
      return Shape::DataIn;
    case ATA_SMART_CMD:
      switch (regs.bFeaturesReg) {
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

std::variant<PassThroughPlan, DeviceFault> PlanPassThrough(uint32_t controlCode,
                                                           std::span<const uint8_t> in,
                                                           std::size_t outputRoom) {
  if (in.size() < SENDCMDIN_HEADER_SIZE)
    return DeviceFault{FaultKind::BadRequest, {}, "the request header is incomplete"};
  SENDCMDINPARAMS request{};
  std::memcpy(&request, in.data(), SENDCMDIN_HEADER_SIZE);
  const IDEREGS& regs = request.irDriveRegs;

  std::optional<Shape> shape = ShapeOf(regs);
  if (!shape)
    return DeviceFault{FaultKind::BadRequest,
                       {},
                       "command " + Hex2(regs.bCommandReg) + " features " +
                           Hex2(regs.bFeaturesReg) + " is not an identify or S.M.A.R.T. query"};
  uint32_t expectedCode = *shape == Shape::DataIn ? SMART_RCV_DRIVE_DATA : SMART_SEND_DRIVE_COMMAND;
  if (controlCode != expectedCode)
    return DeviceFault{FaultKind::BadRequest,
                       {},
                       "command " + Hex2(regs.bCommandReg) + " sent with the wrong control code"};

  PassThroughPlan plan;
  plan.dataIn = *shape == Shape::DataIn;
  plan.wantsRegisters = *shape == Shape::Registers;
  plan.answerLength = SENDCMDOUT_HEADER_SIZE + (plan.dataIn           ? SECTOR_SIZE
                                                : plan.wantsRegisters ? sizeof(IDEREGS)
                                                                      : 0);
  if (outputRoom < plan.answerLength)
    return DeviceFault{FaultKind::BadRequest, {}, "no room for the answer"};

  auto& cdb = plan.cdb;
  cdb[0] = ATA_PASS_THROUGH_16;
  cdb[1] = static_cast<uint8_t>((plan.dataIn ? PROTOCOL_PIO_DATA_IN : PROTOCOL_NON_DATA) << 1);
  cdb[2] = plan.dataIn ? (T_DIR_IN | BYT_BLOK | T_LENGTH_COUNT) : 0;
  if (plan.wantsRegisters) cdb[2] |= CK_COND;
  cdb[4] = regs.bFeaturesReg;
  cdb[6] = regs.bSectorCountReg;
  cdb[8] = regs.bSectorNumberReg;  // LBA 7:0
  cdb[10] = regs.bCylLowReg;       // LBA 15:8
  cdb[12] = regs.bCylHighReg;      // LBA 23:16
  cdb[13] = regs.bDriveHeadReg;
  cdb[14] = regs.bCommandReg;
  return plan;
}

std::variant<std::optional<AtaRegisters>, DeviceFault> JudgeOutcome(const PassThroughPlan& plan,
                                                                    const ScsiOutcome& outcome) {
  auto fault = [](FaultKind kind, std::string detail) {
    return DeviceFault{kind, {}, std::move(detail)};
  };
  uint16_t driverCode = outcome.driverStatus & 0x0F;
  if (outcome.hostStatus == DID_TIME_OUT || driverCode == DRIVER_TIMEOUT)
    return fault(FaultKind::Timeout, {});
  if (outcome.hostStatus == DID_NO_CONNECT || outcome.hostStatus == DID_BAD_TARGET)
    return fault(FaultKind::NoSuchDevice, "the device is not connected");
  if (outcome.hostStatus != 0)
    return fault(FaultKind::IoError, "transport error, host status " + Hex2(outcome.hostStatus));
  if (driverCode != 0 && driverCode != DRIVER_SENSE)
    return fault(FaultKind::IoError, "driver status " + Hex2(outcome.driverStatus));

  std::optional<SenseInfo> sense = ParseSense(outcome.sense);
  if (sense && sense->registers) {
    const AtaRegisters& regs = *sense->registers;
    if (regs.status & (ATA_STATUS_ERR | ATA_STATUS_DF | ATA_STATUS_BSY))
      return fault(FaultKind::DeviceAborted,
                   "status " + Hex2(regs.status) + ", error " + Hex2(regs.error));
  }
  if (sense) {
    std::string code = "sense key " + Hex2(sense->senseKey) + ", code " + Hex2(sense->asc) + "/" +
                       Hex2(sense->ascq);
    switch (sense->senseKey) {
      case SENSE_NO_SENSE:
      case SENSE_RECOVERED_ERROR:
        break;
      case SENSE_ILLEGAL_REQUEST:
        return fault(FaultKind::NotAta, "the device refused ATA pass-through (" + code + ")");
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

  if (plan.wantsRegisters && !(sense && sense->registers)) return fault(FaultKind::NoRegisters, {});
  if (plan.dataIn && outcome.residual != 0)
    return fault(FaultKind::IoError, "short transfer, " +
                                         std::to_string(SECTOR_SIZE - outcome.residual) + " of " +
                                         std::to_string(SECTOR_SIZE) + " bytes");
  return sense ? sense->registers : std::nullopt;
}

void WriteAnswer(const PassThroughPlan& plan, std::span<const uint8_t> sector,
                 const std::optional<AtaRegisters>& registers, std::span<uint8_t> out) {
  SENDCMDOUTPARAMS answer{};
  std::size_t dataSize = 0;
  if (plan.dataIn) {
    dataSize = std::min(sector.size(), SECTOR_SIZE);
    std::memcpy(answer.bBuffer, sector.data(), dataSize);
  } else if (plan.wantsRegisters && registers) {
    IDEREGS returned{};
    returned.bFeaturesReg = registers->error;
    returned.bSectorCountReg = registers->count;
    returned.bSectorNumberReg = registers->lbaLow;
    returned.bCylLowReg = registers->lbaMid;
    returned.bCylHighReg = registers->lbaHigh;
    returned.bDriveHeadReg = registers->device;
    returned.bCommandReg = registers->status;
    dataSize = sizeof returned;
    std::memcpy(answer.bBuffer, &returned, dataSize);
  }
  answer.cBufferSize = static_cast<uint32_t>(dataSize);
  std::memcpy(out.data(), &answer, std::min(out.size(), SENDCMDOUT_HEADER_SIZE + dataSize));
}

}  // namespace dv::linuxdev

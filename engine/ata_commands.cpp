/*
 * Builds the three kinds of ATA command the engine sends. Each is a platform::AtaCommand with only
 * the registers it needs set and the drive position kept alongside. DriveHead supplies the master
 * or slave value from that position.
 */
#include "engine/ata_commands.h"

namespace dv {
namespace {

// Positions 0 and 2 are masters (0xA0), and every other index gives the slave value 0xB0; for
// example, index 3 gives 0xB0.
uint8_t DriveHead(int index) {
  return (index == 0 || index == 2) ? 0xA0 : 0xB0;
}

}  // namespace

platform::AtaCommand IdentifyCommand(int index, bool isAta) {
  platform::AtaCommand command;
  command.registers.device = DriveHead(index);
  command.registers.command = isAta ? ATA_IDENTIFY_DEVICE : ATA_IDENTIFY_PACKET_DEVICE;
  command.data = platform::AtaData::In;
  command.position = index;
  return command;
}

platform::AtaCommand SmartCommand(int index, uint8_t feature) {
  platform::AtaCommand command;
  command.registers.features = feature;
  command.registers.lbaMid = SMART_CYL_LOW;
  command.registers.lbaHigh = SMART_CYL_HI;
  command.registers.device = DriveHead(index);
  command.registers.command = ATA_SMART_CMD;
  // Only the two read sub-commands bring a sector back. RETURN STATUS instead asks for the output
  // registers, whose cylinder registers carry its verdict.
  command.data =
      feature == SMART_READ_ATTRIBUTE_VALUES || feature == SMART_READ_ATTRIBUTE_THRESHOLDS
          ? platform::AtaData::In
          : platform::AtaData::None;
  command.returnsRegisters = feature == SMART_RETURN_STATUS;
  command.position = index;
  return command;
}

platform::AtaCommand CheckPowerModeCommand(int index) {
  platform::AtaCommand command;
  command.registers.device = DriveHead(index);
  command.registers.command = ATA_CHECK_POWER_MODE;
  command.returnsRegisters = true;
  command.position = index;
  return command;
}

}  // namespace dv

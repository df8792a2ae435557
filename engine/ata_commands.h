// The ATA commands the engine sends, with the register values the drive S.M.A.R.T. interface
// gives them: S.M.A.R.T. commands carry their signature in the cylinder registers, and the
// drive/head register picks the master (0xA0, positions 0 and 2) or the slave (0xB0, positions 1
// and 3) of a channel. Everything else is zero.
#pragma once

#include "platform/ata_command.h"

namespace dv {

// IDENTIFY DEVICE for an ATA drive, IDENTIFY PACKET DEVICE otherwise; a sector comes back.
platform::AtaCommand IdentifyCommand(int index, bool isAta);

// S.M.A.R.T. (0xB0) with sub-command `feature`: READ ATTRIBUTE VALUES and THRESHOLDS return a
// sector, RETURN STATUS the output registers, ENABLE and DISABLE OPERATIONS nothing.
platform::AtaCommand SmartCommand(int index, uint8_t feature);

// CHECK POWER MODE: the drive's power mode comes back in the sector count register.
platform::AtaCommand CheckPowerModeCommand(int index);

}  // namespace dv

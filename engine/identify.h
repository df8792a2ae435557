// The identify sector of a drive: where its texts are, and the fix-ups that make the sector
// readable (texts in reading order without leading blanks, transfer modes as mode numbers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/drive_table.h"

namespace dv {

struct IdentifyField {
  std::size_t offset;
  std::size_t length;
};
inline constexpr IdentifyField SERIAL_NUMBER{20, 20};
inline constexpr IdentifyField FIRMWARE_REVISION{46, 8};
inline constexpr IdentifyField MODEL_NUMBER{54, 40};

// Swaps the bytes of each word and moves the text after its leading blanks to the field's start,
// zero-filling behind it.
void FixIdentifyText(Sector& sector, IdentifyField field);
// Word 51 becomes the PIO mode number.
void FixPioMode(Sector& sector);
// Word 52 becomes the DMA mode number (0xFFFF when no mode is supported); word 63 is consumed.
void FixDmaMode(Sector& sector);
// All fix-ups, in their order: model, serial, firmware texts, then PIO, then DMA.
void FixIdentifySector(Sector& sector);

// A fixed-up text: its characters up to the first zero byte, at most the field's length. The
// field need not be zero-terminated: a full field runs into the next one.
std::string IdentifyText(const Sector& sector, IdentifyField field);

// A drive's text field as the program keeps it, whatever the protocol: its characters after any
// leading blanks up to the first zero byte, trailing blanks kept. An ATA field after its fix-up
// reads the same through IdentifyText.
std::string DriveText(std::span<const uint8_t> field);

// The model number, serial number and firmware revision of a drive record: the identify texts of
// an ATA drive, the controller's of an NVMe drive.
std::string DriveModel(const DriveRecord& record);
std::string DriveSerial(const DriveRecord& record);
std::string DriveFirmware(const DriveRecord& record);

}  // namespace dv

/*
 * Turns a raw ATA identify sector into readable form and reads a drive's texts for either
 * protocol. IdentifyDrive and IdentifyNvmeDrive ask the drive through a health source on the
 * caller's channel. Each notes that source's last fault and clears the record's present flag when
 * nothing came back. On success each stores the data and maps drive letters. The ATA sector is
 * fixed in place once, after it is stored, and every text reader here expects that fixed form.
 */
#include "engine/identify.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/ata_health_source.h"
#include "engine/nvme_health_source.h"

namespace dv {

// Each word holds two characters with the first in its high byte, so swapping the pair restores
// reading order: raw bytes "iDks" become "Disk". A field of only blanks ends as all zeros, because
// blanks then equals the length.
void FixIdentifyText(Sector& sector, IdentifyField field) {
  uint8_t* text = sector.data() + field.offset;
  for (std::size_t i = 0; i + 1 < field.length; i += 2) std::swap(text[i], text[i + 1]);
  std::size_t blanks = 0;
  while (blanks < field.length && text[blanks] == ' ') ++blanks;
  std::memmove(text, text + blanks, field.length - blanks);
  std::memset(text + field.length - blanks, 0, blanks);
}

void FixPioMode(Sector& sector) {
  uint16_t mode;
  // Example: word 53 = 0x0006 and word 64 = 0x0003 give mode 4. With bit 1 of word 53 clear, word
  // 51 = 0x0200 gives mode 1.
  if (SectorWord(sector, 53) & 0x0002)
    mode = (SectorWord(sector, 64) & 0x0002) ? 4 : 3;
  else
    mode = SectorWord(sector, 51) >= 0x0100 ? 1 : 0;
  SetSectorWord(sector, 51, mode);
}

void FixDmaMode(Sector& sector) {
  if (!(SectorWord(sector, 49) & 0x0100)) {
    SetSectorWord(sector, 52, 0);
    return;
  }
  uint16_t multiword = SectorWord(sector, 63);
  if (multiword == 0) {
    // With no multiword byte, the mode is the high byte of word 52 itself: 0x0200 becomes 2.
    SetSectorWord(sector, 52, static_cast<uint16_t>(SectorWord(sector, 52) >> 8));
    return;
  }
  uint8_t supported = static_cast<uint8_t>(multiword & 0xFF);
  // The highest supported bit is the mode: supported 0x07 has bit_width 3, so mode 2. A word 63
  // with only its high byte set gives 0xFFFF.
  SetSectorWord(sector, 52,
                supported ? static_cast<uint16_t>(std::bit_width(supported) - 1) : 0xFFFF);
  SetSectorWord(sector, 63, 0);
}

// Neither the byte swaps nor the consumption of word 63 can be repeated, so this must run exactly
// once per freshly read sector. Run twice, the texts swap back and word 52 is shifted a second
// time.
void FixIdentifySector(Sector& sector) {
  FixIdentifyText(sector, MODEL_NUMBER);
  FixIdentifyText(sector, SERIAL_NUMBER);
  FixIdentifyText(sector, FIRMWARE_REVISION);
  FixPioMode(sector);
  FixDmaMode(sector);
}

std::string IdentifyText(const Sector& sector, IdentifyField field) {
  const char* text = reinterpret_cast<const char*>(sector.data() + field.offset);
  return std::string(text, strnlen(text, field.length));
}

// Example: bytes "  ABC \0x" give "ABC ". No bytes are swapped, which suits NVMe fields as the
// controller returns them.
std::string DriveText(std::span<const uint8_t> field) {
  std::size_t start = 0;
  while (start < field.size() && field[start] == ' ') ++start;
  std::size_t end = start;
  while (end < field.size() && field[end] != 0) ++end;
  return std::string(field.begin() + static_cast<std::ptrdiff_t>(start),
                     field.begin() + static_cast<std::ptrdiff_t>(end));
}

std::string DriveModel(const DriveRecord& record) {
  return record.IsNvme() ? record.nvme.model : IdentifyText(record.identify, MODEL_NUMBER);
}

std::string DriveSerial(const DriveRecord& record) {
  return record.IsNvme() ? record.nvme.serial : IdentifyText(record.identify, SERIAL_NUMBER);
}

std::string DriveFirmware(const DriveRecord& record) {
  return record.IsNvme() ? record.nvme.firmware : IdentifyText(record.identify, FIRMWARE_REVISION);
}

// A failed namespace read still returns 1, with namespaceBlocks and blockBytes left at 0. The
// fault is noted before success is judged, so a fault from either command is recorded.
int CDriveTable::IdentifyNvmeDrive(platform::DeviceChannel* channel, int index) {
  DriveRecord& record = drives[index];
  NvmeHealthSource drive(channel, index);
  std::optional<NvmeIdentity> identity = drive.IdentifyController();
  if (identity) {
    // A controller without a readable namespace 1 is still a drive whose health can be read;
    // its size is simply not known.
    drive.IdentifyNamespace(*identity);
  }
  NoteFault(index, drive.lastFault());
  if (!identity) {
    record.present = 0;
    return 0;
  }
  record.nvme = *identity;
  MapDriveLetters(index);
  return 1;
}

int CDriveTable::IdentifyDrive(platform::DeviceChannel* channel, int index) {
  DriveRecord& record = drives[index];
  AtaHealthSource drive(channel, index);
  std::optional<Sector> sector = drive.Identify(record.isAta == 1);
  NoteFault(index, drive.lastFault());
  if (!sector) {
    record.present = 0;
    return 0;
  }
  record.identify = *sector;
  FixIdentifySector(record.identify);
  MapDriveLetters(index);
  return 1;
}

}  // namespace dv

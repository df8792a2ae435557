// The identify fix-ups and IdentifyDrive on the simulated bay.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/identify.h"
#include "support/sim_fixture.h"

namespace dv {
namespace {

// A field as a drive sends it: the first character of each pair in the high byte.
void PutDriveText(Sector& sector, IdentifyField field, const std::string& text) {
  // Pads the text with blanks to the field's length, then writes each pair swapped: "AB" puts 'B'
  // at the pair's first byte and 'A' at its second, which is the order FixIdentifySector is
  // expected to undo.
  std::string padded = text;
  padded.resize(field.length, ' ');
  for (std::size_t i = 0; i < field.length; i += 2) {
    sector[field.offset + i] = static_cast<uint8_t>(padded[i + 1]);
    sector[field.offset + i + 1] = static_cast<uint8_t>(padded[i]);
  }
}

// Returns the field's raw bytes at their full length, zero bytes included, so the expectations can
// see the zero fill that IdentifyText would stop at.
std::string Bytes(const Sector& sector, IdentifyField field) {
  return std::string(reinterpret_cast<const char*>(sector.data() + field.offset), field.length);
}

TEST(IdentifyFixups, TextsLoseLeadingBlanksAndAreZeroFilledBehind) {
  Sector sector{};
  PutDriveText(sector, MODEL_NUMBER, "  ABC");
  PutDriveText(sector, SERIAL_NUMBER, "");
  PutDriveText(sector, FIRMWARE_REVISION, "ABCDEFGH");
  FixIdentifySector(sector);

  // "  ABC" loses its two leading blanks, so the text moves two places forward and its last two
  // bytes are zero-filled: 3 + 35 + 2 makes the 40 bytes of the field.
  EXPECT_EQ(Bytes(sector, MODEL_NUMBER), "ABC" + std::string(35, ' ') + std::string(2, '\0'));
  // A field of blanks only has nothing left once its leading blanks go, so all 20 bytes become
  // zero.
  EXPECT_EQ(Bytes(sector, SERIAL_NUMBER), std::string(20, '\0'));
  EXPECT_EQ(Bytes(sector, FIRMWARE_REVISION), "ABCDEFGH");
  EXPECT_EQ(IdentifyText(sector, MODEL_NUMBER), "ABC" + std::string(35, ' '));
  EXPECT_EQ(IdentifyText(sector, SERIAL_NUMBER), "");
  EXPECT_EQ(IdentifyText(sector, FIRMWARE_REVISION), "ABCDEFGH")
      << "a full firmware field runs into the model but reads as 8 characters";
  EXPECT_EQ(sector[FIRMWARE_REVISION.offset + 8], 'A') << "the model follows directly";
}

TEST(IdentifyFixups, PioModeFromAdvancedModesOrTheTimingWord) {
  struct Case {
    uint16_t word53, word64, word51;
    uint16_t expected;
  };
  // Each case gives words 53, 64 and 51 as read, and the value FixPioMode must leave in word 51.
  const Case cases[] = {
      {0x0002, 0x0003, 0x0000, 4},  // words 64-70 valid, PIO 4 supported
      {0x0002, 0x0001, 0x0200, 3},  // valid, only PIO 3
      {0x0000, 0x0003, 0x0200, 1},  // not valid: the timing word decides
      {0x0000, 0x0000, 0x00FF, 0}, {0x0001, 0x0003, 0x0100, 1},  // bit 0 says nothing about word 64
  };
  for (const Case& c : cases) {
    // A fresh zeroed sector per case, so no word set by an earlier case is seen by the next.
    Sector sector{};
    SetSectorWord(sector, 53, c.word53);
    SetSectorWord(sector, 64, c.word64);
    SetSectorWord(sector, 51, c.word51);
    FixPioMode(sector);
    EXPECT_EQ(SectorWord(sector, 51), c.expected)
        << "word53 " << c.word53 << " word64 " << c.word64 << " word51 " << c.word51;
  }
}

TEST(IdentifyFixups, DmaModeFromMultiwordModesOrTheTimingWord) {
  struct Case {
    uint16_t word49, word63, word52;
    uint16_t expected52, expected63;
  };
  // Word 63 holds the supported multiword modes in its low byte and the selected one in its high
  // byte: 0x0407 has modes 0 to 2 supported, so word 52 becomes 2 and word 63 is cleared.
  const Case cases[] = {
      {0x0100, 0x0407, 0x0000, 2, 0},  // highest supported mode
      {0x0100, 0x0001, 0x0000, 0, 0},
      {0x0100, 0x0000, 0x0200, 2, 0},       // no multiword word: the timing word's high byte
      {0x0100, 0x0100, 0x0200, 0xFFFF, 0},  // selected but none supported
      {0x0000, 0x0407, 0x0200, 0, 0x0407},  // DMA not supported: word 63 left as read
  };
  for (const Case& c : cases) {
    Sector sector{};
    SetSectorWord(sector, 49, c.word49);
    SetSectorWord(sector, 63, c.word63);
    SetSectorWord(sector, 52, c.word52);
    FixDmaMode(sector);
    EXPECT_EQ(SectorWord(sector, 52), c.expected52) << "word63 " << std::hex << c.word63;
    EXPECT_EQ(SectorWord(sector, 63), c.expected63) << "word63 " << std::hex << c.word63;
  }
}

// The simulated drive's identify texts start with blanks and its words are given as hex strings or
// plain numbers; both forms are expected to land in the sector.
TEST(IdentifyDrive, ReadsFixesAndKeepsTheSectorInTheRecord) {
  test::SimRig rig(R"({"drives": [{"index": 1, "identify": {
      "model": "  ABC 1234", "serial": "99", "firmware": "1.0", "cylinders": 1024,
      "words": {"53": "0x0002", "64": 3, "49": "0x0100", "63": "0x0407"}}}]})");
  rig.table.drives[1].isAta = 1;
  auto channel = rig.table.OpenDriveChannel(1);
  // IdentifyDrive returns nonzero on success and stores the fixed sector in the drive's record.
  ASSERT_NE(rig.table.IdentifyDrive(channel.get(), 1), 0);
  const DriveRecord& record = rig.table.drives[1];
  // "  ABC 1234" is 10 characters: the two leading blanks go, 8 remain, and 30 blanks fill up to
  // the two zero bytes the shift leaves at the end of the 40-byte field.
  EXPECT_EQ(IdentifyText(record.identify, MODEL_NUMBER), "ABC 1234" + std::string(30, ' '));
  EXPECT_EQ(IdentifyText(record.identify, SERIAL_NUMBER), "99" + std::string(18, ' '));
  EXPECT_EQ(IdentifyText(record.identify, FIRMWARE_REVISION), "1.0     ");
  EXPECT_EQ(record.Word(1), 1024);
  // Words 53 and 64 are those of the first PIO case above, and words 49 and 63 those of the first
  // DMA case, so the fix-ups ran on the stored sector.
  EXPECT_EQ(record.Word(51), 4);
  EXPECT_EQ(record.Word(52), 2);
  // Byte 10 of the last request's input holds the command the drive was sent: 0xEC, IDENTIFY
  // DEVICE.
  EXPECT_EQ(rig.platform.RequestLog().back().input[10], 0xEC);
}

TEST(IdentifyDrive, AtapiPositionIsAskedWithIdentifyPacketDevice) {
  test::SimRig rig(R"({"platform": 1, "drives": [{"index": 2, "type": "atapi",
      "identify": {"model": " CD-ROM X"}}]})");
  auto channel = rig.table.OpenDriveChannel(2);
  ASSERT_NE(rig.table.IdentifyDrive(channel.get(), 2), 0);
  // 0xA1 is IDENTIFY PACKET DEVICE, the command the test name calls for at an ATAPI position.
  EXPECT_EQ(rig.platform.RequestLog().back().input[10], 0xA1);
  EXPECT_EQ(IdentifyText(rig.table.drives[2].identify, MODEL_NUMBER).substr(0, 8), "CD-ROM X");
}

TEST(IdentifyDrive, FailedIdentifyMarksTheRecordNotPresentAndKeepsItsData) {
  test::SimRig rig(R"({"drives": [{"index": 0, "identifyFails": true}]})");
  DriveRecord& record = rig.table.drives[0];
  record.present = 1;
  record.isAta = 1;
  // A marker byte that a failed identify must leave as it was.
  record.identify[100] = 0x5A;
  auto channel = rig.table.OpenDriveChannel(0);
  EXPECT_EQ(rig.table.IdentifyDrive(channel.get(), 0), 0);
  EXPECT_EQ(record.present, 0);
  EXPECT_EQ(record.identify[100], 0x5A);
  // A null channel is answered with 0, like a failed command.
  EXPECT_EQ(rig.table.IdentifyDrive(nullptr, 0), 0) << "a channel that did not open fails too";
}

}  // namespace
}  // namespace dv

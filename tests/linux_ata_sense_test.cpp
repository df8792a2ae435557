// Reading the drive's output registers from the sense data of an ATA PASS-THROUGH command, in
// both formats the kernel may use, and what a damaged or foreign sense buffer yields.
#include <gtest/gtest.h>

#include <vector>

#include "platform/linux/ata_sense.h"

namespace dv::linuxdev {
namespace {

using Bytes = std::vector<uint8_t>;

// RETURN STATUS of a healthy drive, descriptor format: RECOVERED ERROR, "ATA pass-through
// information available", one ATA Status Return descriptor (LBA mid 0x4F, high 0xC2).
const Bytes kDescriptorGood = {0x72, 0x01, 0x00, 0x1D, 0x00, 0x00, 0x00, 0x0E, 0x09, 0x0C, 0x00,
                               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4F, 0x00, 0xC2, 0xA0, 0x50};
// The same answer in fixed format, as newer kernels send it (LBA bytes 9-11).
const Bytes kFixedGood = {0x70, 0x00, 0x01, 0x00, 0x50, 0xA0, 0x00, 0x0A, 0x00,
                          0x00, 0x4F, 0xC2, 0x00, 0x1D, 0x00, 0x00, 0x00, 0x00};
// A failing drive's RETURN STATUS in fixed format with the VALID bit set (0xF0).
const Bytes kFixedExceeded = {0xF0, 0x00, 0x01, 0x00, 0x50, 0xA0, 0x00, 0x0A, 0x00,
                              0x00, 0xF4, 0x2C, 0x00, 0x1D, 0x00, 0x00, 0x00, 0x00};
// The drive aborted the command: ABORTED COMMAND, error 0x04 (ABRT), status 0x51 (ERR).
const Bytes kDescriptorAborted = {0x72, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0E, 0x09, 0x0C, 0x00,
                                  0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4F, 0x00, 0xC2, 0xA0, 0x51};
// An information descriptor (code 0x00) before the ATA one.
const Bytes kDescriptorSecond = {0x72, 0x01, 0x00, 0x1D, 0x00, 0x00, 0x00, 0x1A, 0x00,
                                 0x0A, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                 0x00, 0x00, 0x09, 0x0C, 0x00, 0x00, 0x00, 0x07, 0x00,
                                 0x11, 0x00, 0x22, 0x00, 0x33, 0xE0, 0x50};

TEST(AtaSense, ReadsTheRegistersFromBothFormats) {
  struct Case {
    const char* name;
    Bytes sense;
    uint8_t key, error, count, lbaLow, lbaMid, lbaHigh, device, status;
    bool descriptor;
  };
  const Case cases[] = {
      {"descriptor, good", kDescriptorGood, 0x01, 0, 0, 0, 0x4F, 0xC2, 0xA0, 0x50, true},
      {"fixed, good", kFixedGood, 0x01, 0, 0, 0, 0x4F, 0xC2, 0xA0, 0x50, false},
      {"fixed with VALID bit, exceeded", kFixedExceeded, 0x01, 0, 0, 0, 0xF4, 0x2C, 0xA0, 0x50,
       false},
      {"descriptor, aborted", kDescriptorAborted, 0x0B, 0x04, 0, 0, 0x4F, 0xC2, 0xA0, 0x51, true},
      {"descriptor after another", kDescriptorSecond, 0x01, 0, 0x07, 0x11, 0x22, 0x33, 0xE0, 0x50,
       true},
  };
  for (const Case& c : cases) {
    std::optional<SenseInfo> info = ParseSense(c.sense);
    ASSERT_TRUE(info.has_value()) << c.name;
    EXPECT_EQ(info->descriptorFormat, c.descriptor) << c.name;
    EXPECT_EQ(info->senseKey, c.key) << c.name;
    ASSERT_TRUE(info->registers.has_value()) << c.name << ": registers not found";
    const SenseRegisters& r = *info->registers;
    EXPECT_EQ(r.error, c.error) << c.name;
    EXPECT_EQ(r.count, c.count) << c.name;
    EXPECT_EQ(r.lbaLow, c.lbaLow) << c.name;
    EXPECT_EQ(r.lbaMid, c.lbaMid) << c.name;
    EXPECT_EQ(r.lbaHigh, c.lbaHigh) << c.name;
    EXPECT_EQ(r.device, c.device) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
  }
}

TEST(AtaSense, FindsNoRegistersWhereNoneWereReturned) {
  Bytes truncated(kDescriptorGood.begin(), kDescriptorGood.begin() + 14);  // descriptor cut short
  Bytes wrongLength = kDescriptorGood;
  wrongLength[9] = 0x04;  // a descriptor too short to hold the registers
  // ILLEGAL REQUEST, invalid command operation code: no pass-through information.
  Bytes fixedIllegal = {0x70, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00,
                        0x00, 0x4F, 0xC2, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00};
  Bytes descriptorNone = {0x72, 0x05, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00};
  struct Case {
    const char* name;
    Bytes sense;
    uint8_t key;
  };
  const Case cases[] = {
      {"truncated descriptor", truncated, 0x01},
      {"descriptor of the wrong length", wrongLength, 0x01},
      {"fixed without pass-through information", fixedIllegal, 0x05},
      {"descriptor format without descriptors", descriptorNone, 0x05},
  };
  for (const Case& c : cases) {
    std::optional<SenseInfo> info = ParseSense(c.sense);
    ASSERT_TRUE(info.has_value()) << c.name;
    EXPECT_EQ(info->senseKey, c.key) << c.name;
    EXPECT_FALSE(info->registers.has_value()) << c.name;
  }
}

TEST(AtaSense, RefusesEmptyShortAndForeignBuffers) {
  const Bytes cases[] = {
      {},
      {0x72, 0x01, 0x00},                                      // header cut short
      Bytes(kFixedGood.begin(), kFixedGood.begin() + 12),      // fixed, before the sense code
      {0x7F, 0x01, 0x00, 0x1D, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // vendor-specific format
      {0x00, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // all zero: no sense at all
  };
  for (const Bytes& sense : cases)
    EXPECT_FALSE(ParseSense(sense).has_value()) << "sense of " << sense.size() << " bytes";
}

}  // namespace
}  // namespace dv::linuxdev

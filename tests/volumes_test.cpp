// Which volumes are mapped to which drive, and the space figures.
#include <gtest/gtest.h>

#include "engine/identify.h"
#include "support/sim_fixture.h"

namespace dv {
namespace {

// Collects the roots of the entries whose letter() is set, and fails the test when volumeCount
// disagrees with that count, so a mapping that fills entries without counting them, or counts
// empty ones, is caught here.
std::vector<std::string> Roots(const DriveRecord& record) {
  std::vector<std::string> roots;
  for (const VolumeEntry& volume : record.volumes)
    if (volume.letter()) roots.push_back(volume.root);
  EXPECT_EQ(static_cast<std::size_t>(record.volumeCount), roots.size());
  return roots;
}

// The drive's type is set before its channel is opened so the identify runs as that kind of
// device. The ASSERT only leaves this helper, not the calling test, which then goes on to check
// the mapping.
void Identify(test::SimRig& rig, int index, int isAta = 1) {
  rig.table.drives[index].isAta = isAta;
  auto channel = rig.table.OpenDriveChannel(index);
  ASSERT_NE(rig.table.IdentifyDrive(channel.get(), index), 0) << "drive " << index;
}

// Only BIOS unit 128 belongs to drive 0 and 129 to drive 1, so a: (unit 0) maps to neither. c:
// fails in category 0x48 and answers in 0x08. d: fails in both and is left out.
TEST(MapDriveLetters, Win9xMapsByBiosUnitTryingBothCategories) {
  test::SimRig rig(R"({"platform": 1, "drives": [
      {"index": 0, "identify": {"model": "A"}}, {"index": 1, "identify": {"model": "B"}}],
    "volumes": [
      {"root": "a:\\", "biosUnit": 0},
      {"root": "c:\\", "biosUnit": 128, "driveMapFails": ["0x48"]},
      {"root": "d:\\", "biosUnit": 128, "driveMapFails": ["0x48", "0x08"]},
      {"root": "e:\\", "biosUnit": 129},
      {"root": "f:\\", "biosUnit": 128}]})");
  Identify(rig, 0);
  Identify(rig, 1);
  // f: shares unit 128 with c: and d:, so drive 0 keeps c: and f:, in the order the volumes are
  // listed.
  EXPECT_EQ(Roots(rig.table.drives[0]), (std::vector<std::string>{"c:\\", "f:\\"}));
  EXPECT_EQ(Roots(rig.table.drives[1]), (std::vector<std::string>{"e:\\"}));

  // Only the vwin32 requests are traced; other devices' requests would shift the comparison.
  std::vector<std::string> trace;
  for (const auto& request : rig.platform.RequestLog())
    if (request.target == "vwin32") trace.push_back(request.TraceLine());
  // Drive 0's pass: a: answers at once, c: and d: are asked again in category 0x08.
  const std::vector<std::string> firstPass = {
      "vwin32 0x1 EBX=0x1 ECX=0x486F", "vwin32 0x1 EBX=0x3 ECX=0x486F",
      "vwin32 0x1 EBX=0x3 ECX=0x86F",  "vwin32 0x1 EBX=0x4 ECX=0x486F",
      "vwin32 0x1 EBX=0x4 ECX=0x86F",  "vwin32 0x1 EBX=0x5 ECX=0x486F",
      "vwin32 0x1 EBX=0x6 ECX=0x486F"};
  // Only the start is pinned: EBX steps through the letters 1, 3, 4, 5, 6, and ECX carries the
  // category in its high byte (0x48, then 0x08 for the retries). Drive 1's pass that follows is
  // not compared.
  ASSERT_GE(trace.size(), firstPass.size());
  EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + firstPass.size()), firstPass);
}

TEST(MapDriveLetters, NtMapsByModelAndSerialOfTheDiskBeneathEachVolume) {
  test::SimRig rig(R"({"drives": [
      {"index": 0, "identify": {"model": "TWIN 1", "serial": "S1"}},
      {"index": 1, "identify": {"model": "TWIN 1", "serial": "S1"}},
      {"index": 2, "identify": {"model": "OTHER", "serial": "S1"}},
      {"index": 3, "type": "atapi", "identify": {"model": "TWIN 1", "serial": "S1"}}],
    "volumes": [
      {"root": "C:\\", "drive": 0}, {"root": "N:\\"}, {"root": "D:\\", "drive": 1},
      {"root": "E:\\", "drive": 2}, {"root": "R:\\", "drive": 3}]})");
  // Drive 3 is ATAPI and is never identified, so R: appears on no drive. N: names no drive and
  // maps nowhere.
  for (int i = 0; i < 3; ++i) Identify(rig, i);
  // Identical model and serial (after the fix-ups) cannot be told apart.
  EXPECT_EQ(Roots(rig.table.drives[0]), (std::vector<std::string>{"C:\\", "D:\\"}));
  EXPECT_EQ(Roots(rig.table.drives[1]), (std::vector<std::string>{"C:\\", "D:\\"}));
  EXPECT_EQ(Roots(rig.table.drives[2]), (std::vector<std::string>{"E:\\"}));

  // Every volume request of one drive carries the same prepared block.
  std::vector<std::vector<uint8_t>> blocks;
  // The volume requests whose byte 12 is 2 are gathered; five must be seen, and all must equal the
  // first.
  for (const auto& request : rig.platform.RequestLog())
    if (request.target.rfind("volume:", 0) == 0 && request.input[12] == 2)
      blocks.push_back(request.input);
  ASSERT_EQ(blocks.size(), 5u);
  for (const auto& block : blocks) EXPECT_EQ(block, blocks[0]);
}

TEST(DriveUsedPercent, MeasuresEachVolumeAndTheDriveAsAWhole) {
  test::SimRig rig(R"({"volumes": [
      {"root": "C:\\", "totalBytes": 1000, "freeBytes": 333},
      {"root": "D:\\", "totalBytes": 1000, "freeBytes": 250},
      {"root": "E:\\", "totalBytes": 3000, "freeBytes": 750},
      {"root": "Z:\\", "totalBytes": 0, "freeBytes": 0}]})");
  DriveRecord& one = rig.table.drives[0];
  one.volumes[0].root = "C:\\";
  one.volumeCount = 1;
  // 667 of 1000 bytes used is 66.7 %, truncated to 66; the free share is the rest, 34, not 33.3
  // rounded.
  EXPECT_EQ(rig.table.DriveUsedPercent(0), 66);
  EXPECT_EQ(one.volumes[0].usedBytes, 667u);
  EXPECT_EQ(one.volumes[0].freeBytes, 333u);
  EXPECT_EQ(one.volumes[0].totalBytes, 1000u);
  EXPECT_EQ(one.volumes[0].percentUsed, 66);
  EXPECT_EQ(one.volumes[0].percentFree, 34);

  DriveRecord& two = rig.table.drives[1];
  two.volumes[0].root = "D:\\";
  two.volumes[1].root = "E:\\";
  two.volumeCount = 2;
  // The drive's share comes from its summed bytes: 750 + 2250 used of 4000 is 75.
  EXPECT_EQ(rig.table.DriveUsedPercent(1), 75);

  DriveRecord& empty = rig.table.drives[2];
  empty.volumes[0].root = "Z:\\";
  empty.volumeCount = 1;
  EXPECT_EQ(rig.table.DriveUsedPercent(2), 0);
  EXPECT_EQ(empty.volumes[0].percentUsed, 0) << "a volume of 0 bytes counts as free";
  EXPECT_EQ(empty.volumes[0].percentFree, 100);

  // A copy taken before the call, so the check shows that a drive with no volumes leaves its
  // entries untouched.
  DriveRecord none = rig.table.drives[3];
  EXPECT_EQ(rig.table.DriveUsedPercent(3), 0);
  EXPECT_EQ(rig.table.drives[3].volumes[0].totalBytes, none.volumes[0].totalBytes);
}

TEST(DriveUsedPercent, FailedQueryKeepsThePreviousFiguresAndCountsNothing) {
  test::SimRig rig(R"({"volumes": [
      {"root": "C:\\", "totalBytes": 1000, "freeBytes": [100, 900], "freeSpaceFails": [false, true, false]},
      {"root": "D:\\", "totalBytes": 3000, "freeBytes": 3000}]})");
  DriveRecord& record = rig.table.drives[0];
  record.volumes[0].root = "C:\\";
  record.volumes[1].root = "D:\\";
  record.volumeCount = 2;
  // Successive queries of C: see 100 free, then a failure, then 900 free; D: is always 3000 of
  // 3000 free.
  EXPECT_EQ(rig.table.DriveUsedPercent(0), 22);  // 900 of 4000 used
  // The failed C: query drops C: from the totals entirely, rather than counting it with its old
  // figures.
  EXPECT_EQ(rig.table.DriveUsedPercent(0), 0) << "only D:, entirely free, counts";
  EXPECT_EQ(record.volumes[0].freeBytes, 100u);
  EXPECT_EQ(record.volumes[0].percentUsed, 90);
  EXPECT_EQ(rig.table.DriveUsedPercent(0), 2);  // 100 of 4000 used: 97.5 % free, truncated
  EXPECT_EQ(record.volumes[0].percentUsed, 10);
}

// Sizes near the top of the 64-bit range, as a broken or hostile filesystem may report them: the
// drive's totals must not wrap, and its share stays the true one, within 0 to 100.
TEST(DriveUsedPercent, HugeVolumesNeitherWrapTheTotalsNorLeaveZeroToHundred) {
  struct Case {
    const char* what;
    const char* volumes;  // the bay's two volumes, C: and D:
    int32_t percent;
  };
  // The first case sums to more than 2^64 and the second to exactly 2^64, which is 0 in 64 bits. A
  // wrapped total would make the share 0 or divide by zero. The shares must be 0, 50 and 100.
  const Case cases[] = {
      {"an empty volume of 2^64-1 bytes and a full one of 2 bytes",
       R"({"root": "C:\\", "totalBytes": 18446744073709551615, "freeBytes": 18446744073709551615},
          {"root": "D:\\", "totalBytes": 2, "freeBytes": 0})",
       0},
      {"two halves of 2^64 bytes, one full and one empty",
       R"({"root": "C:\\", "totalBytes": 9223372036854775808, "freeBytes": 0},
          {"root": "D:\\", "totalBytes": 9223372036854775808, "freeBytes": 9223372036854775808})",
       50},
      {"two full volumes of 2^64-1 bytes",
       R"({"root": "C:\\", "totalBytes": 18446744073709551615, "freeBytes": 0},
          {"root": "D:\\", "totalBytes": 18446744073709551615, "freeBytes": 0})",
       100},
  };
  for (const Case& c : cases) {
    test::SimRig rig(std::string(R"({"volumes": [)") + c.volumes + "]}");
    DriveRecord& record = rig.table.drives[0];
    record.volumes[0].root = "C:\\";
    record.volumes[1].root = "D:\\";
    record.volumeCount = 2;
    EXPECT_EQ(rig.table.DriveUsedPercent(0), c.percent) << c.what;
    // Each volume's own share must also stay between 0 and 100, whatever its size.
    for (const VolumeEntry& volume : {record.volumes[0], record.volumes[1]}) {
      EXPECT_GE(volume.percentUsed, 0) << c.what;
      EXPECT_LE(volume.percentUsed, 100) << c.what;
    }
  }
}

}  // namespace
}  // namespace dv

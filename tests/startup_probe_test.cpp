// The start-up probe: which positions end up present and monitored, and the three messages.
#include <gtest/gtest.h>

#include "engine/startup_messages.h"
#include "support/sim_fixture.h"

namespace dv {
namespace {

struct ProbeRig {
  explicit ProbeRig(const std::string& bay) : rig(bay) {
    rig.table.osVersion = {};  // the probe finds the platform itself
    // The hooks are set before ProbeDrives runs below, so every message and failure record made
    // during the probe is caught; the lambdas capture this, so a copy of ProbeRig would still fill
    // the original's vectors.
    rig.table.hooks.showMessage = [this](const std::string& text) { messages.push_back(text); };
    // Only the drive index is kept; the other two arguments are dropped, so the tests can check
    // which positions were recorded, not what was written.
    rig.table.hooks.appendFailureRecord = [this](int index, int, const char*) {
      records.push_back(index);
    };
    rig.table.ProbeDrives();
  }
  const DriveRecord& Drive(int i) const { return rig.table.drives[i]; }

  test::SimRig rig;
  std::vector<std::string> messages;
  std::vector<int> records;
};

// Full geometry words; test NtFindsPresentAndCapableDrives shows that a position whose identify
// has a model but no geometry is not counted present.
const char* kDisk =
    R"("identify": {"model": "DISK", "cylinders": 1024, "heads": 16, "sectorsPerTrack": 63})";

// By default a position also gets an empty smart object; passing "" leaves it out, which makes the
// drive present but not S.M.A.R.T. capable.
std::string Drive(int index, const std::string& extra = R"(, "smart": {})") {
  return R"({"index": )" + std::to_string(index) + ", " + kDisk + extra + "}";
}

// Position 0 does not open, so the probe stops there: no request is sent, and position 1 is not
// marked present even though the bay describes it.
TEST(ProbeDrives, NtWithoutTheFirstDriveShowsMessageAAndTriesNothingElse) {
  ProbeRig probe(R"({"drives": [{"index": 0, "open": false}, )" + Drive(1) + ", " + Drive(2) +
                 "]}");
  EXPECT_EQ(probe.messages, (std::vector<std::string>{MESSAGE_NO_DRIVE_HANDLE}));
  EXPECT_EQ(probe.rig.table.nothingToMonitor, 1);
  EXPECT_TRUE(probe.rig.platform.RequestLog().empty());
  EXPECT_EQ(probe.Drive(1).present, 0);
}

TEST(ProbeDrives, Win9xWithoutTheDriverShowsMessageB) {
  ProbeRig probe(R"({"platform": 1, "smartvsd": false, "drives": [)" + Drive(0) + "]}");
  EXPECT_EQ(probe.messages, (std::vector<std::string>{MESSAGE_NO_DRIVER}));
  EXPECT_EQ(probe.rig.table.nothingToMonitor, 1);
}

// Position 0 has no smart object and position 1 fails to enable it, so no drive can be monitored
// and message C is the only one shown.
TEST(ProbeDrives, NoSmartDriveShowsMessageC) {
  ProbeRig probe(R"({"drives": [)" + Drive(0, "") + ", " +
                 Drive(1, R"(, "smart": {"enableFails": true})") + "]}");
  EXPECT_EQ(probe.messages, (std::vector<std::string>{MESSAGE_NO_SMART_DRIVES}));
  EXPECT_EQ(probe.rig.table.nothingToMonitor, 1);
  EXPECT_EQ(probe.Drive(0).present, 1) << "present but not S.M.A.R.T. capable";
  EXPECT_EQ(probe.Drive(0).smartCapable, 0);
}

TEST(ProbeDrives, NtFindsPresentAndCapableDrives) {
  ProbeRig probe(R"({"drives": [)" + Drive(0) + ", " +
                 Drive(1, R"(, "smart": {"status": "fails", "attributes": [
                      {"id": 9, "value": 5, "threshold": 10}]})") +
                 ", " + Drive(2, R"(, "smart": {"enableFails": true})") +
                 R"(, {"index": 3, "identify": {"model": "NO GEOMETRY"}, "smart": {}}]})");
  EXPECT_TRUE(probe.messages.empty());
  EXPECT_EQ(probe.rig.table.nothingToMonitor, 0);
  // Position 1 counts as capable even though its status fails, 2 is present but its enable fails,
  // and 3 has no geometry, so it is not present.
  const int present[] = {1, 1, 1, 0}, capable[] = {1, 1, 0, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(probe.Drive(i).present, present[i]) << "drive " << i;
    EXPECT_EQ(probe.Drive(i).smartCapable, capable[i]) << "drive " << i;
    EXPECT_EQ(probe.Drive(i).isAta, 1) << "drive " << i << ": NT asks every position as ATA";
  }
}

TEST(ProbeDrives, Win9xDeviceMapOnlyChoosesTheIdentifyCommand) {
  // Position 0: ATA bit. 1: both bits, an ATAPI device without geometry. 2: no bit, an ATA disk
  // that does not answer IDENTIFY PACKET DEVICE. 3: no bit, a packet device with geometry words.
  ProbeRig probe(R"({"platform": 1, "deviceMap": "0x23", "drives": [)" + Drive(0) + R"(,
      {"index": 1, "type": "atapi", "identify": {"model": "CD"}}, )" +
                 Drive(2) + R"(, {"index": 3, "type": "atapi", "identify": {"cylinders": 5}}]})");
  // Each identify request is a 32-byte input with its command at offset 10; requests with 0xB0 at
  // that offset are left out, so only the identify commands are compared.
  std::vector<int> commands;
  for (const auto& request : probe.rig.platform.RequestLog())
    if (request.input.size() == 32 && request.input[10] != 0xB0)
      commands.push_back(request.input[10]);
  EXPECT_EQ(commands, (std::vector<int>{0xEC, 0xA1, 0xA1, 0xA1}));
  const int present[] = {1, 0, 0, 1}, isAta[] = {1, 0, 0, 1}, capable[] = {1, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(probe.Drive(i).present, present[i]) << "drive " << i;
    EXPECT_EQ(probe.Drive(i).isAta, isAta[i]) << "drive " << i;
    EXPECT_EQ(probe.Drive(i).smartCapable, capable[i]) << "drive " << i;
  }
  // On this platform the first thing the probe opens is the smartvsd driver.
  EXPECT_EQ(probe.rig.platform.OpenLog().front(), "smartvsd");
}

// The drive is good at its first status read and exceeded at its second, so the probe marks it
// failed and records index 2 through the hook.
TEST(ProbeDrives, DriveFailingAtStartIsRecordedBeforeAnyWindow) {
  ProbeRig probe(R"({"drives": [)" + Drive(0) + ", " +
                 Drive(2, R"(, "smart": {"status": ["good", "exceeded"]})") + "]}");
  EXPECT_EQ(probe.rig.table.nothingToMonitor, 0);
  EXPECT_EQ(probe.rig.table.driveFailed[2], 1);
  EXPECT_EQ(probe.records, (std::vector<int>{2}));
  EXPECT_EQ(probe.Drive(2).smartCapable, 1);
}

// Position 3 is not in the bay, so its record, identify bytes included, stays zero.
TEST(ProbeDrives, EmptyPositionsKeepAllZeroRecords) {
  ProbeRig probe(R"({"drives": [)" + Drive(0) + ", " + Drive(1) + "]}");
  const DriveRecord& empty = probe.Drive(3);
  EXPECT_EQ(empty.present + empty.smartCapable + empty.isAta + empty.volumeCount, 0);
  for (uint8_t byte : empty.identify) ASSERT_EQ(byte, 0);
}

}  // namespace
}  // namespace dv

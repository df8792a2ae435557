// The capacity warnings: when a volume or a whole drive is warned about, what the warning says,
// what each of the dialog's answers changes, the guard against a second warning, and the check
// of a typed threshold.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "monitor/capacity_check.h"
#include "support/sim_fixture.h"
#include "support/store_fixture.h"

namespace dv {
namespace {

// Records every warning; answers with `result` and, for the two answers that accept, `accept`
// as the threshold typed. `whileOpen` stands for what arrives in the dialog's event loop.
class FakeLowSpaceDialog : public LowSpaceDialog {
 public:
  int Run(LowSpaceRequest& request) override {
    shown.push_back(request);
    if (auto arrive = std::exchange(whileOpen, nullptr)) arrive();
    if (result == LOW_SPACE_OK || result == LOW_SPACE_VIEW_CAPACITY) request.warnAtPercent = accept;
    return result;
  }
  std::vector<LowSpaceRequest> shown;
  int result = LOW_SPACE_CLOSED;
  int32_t accept = 0;
  std::function<void()> whileOpen;
};

class FakeSheet : public CapacitySheetActions {
 public:
  explicit FakeSheet(const MonitorState& state) : state_(state) {}
  void OpenInfoSheet(int32_t page) override {
    actions.push_back("open page " + std::to_string(page) +
                      (state_.lowSpaceDialogOpen ? " (warning guard held)" : ""));
  }
  void ShowConfigureThreshold(Threshold which, int32_t percent) override {
    actions.push_back(std::string(which == Threshold::Drive ? "drive" : "partition") + " " +
                      std::to_string(percent));
  }
  std::vector<std::string> actions;

 private:
  const MonitorState& state_;
};

constexpr const char* DISTRIBUTOR_FILE =
    "AY\r\nDisk Barn\r\n555-0100\r\nhttp://diskbarn.example/\r\n2\r\n80\r\n";

// A monitor with a distributor file, the default thresholds (80, both warnings on) and drive 0
// of the bay `volumesJson` holding the given volume roots.
struct CapacityRig {
  CapacityRig(const std::string& volumesJson, const std::vector<std::string>& roots)
      : rig(R"({"volumes": )" + volumesJson + "}"),
        registry(dir.path()),
        store(registry),
        distributor(WriteDistributorFile(dir), store) {
    settings = LoadSettings(store, distributor.warnPercent);
    DriveRecord& drive = rig.table.drives[0];
    test::SetDrive(drive, "ABC 1234  ", "1.0", "99");
    for (const std::string& root : roots) drive.volumes[drive.volumeCount++].root = root;
  }
  static std::string WriteDistributorFile(const test::TempDir& dir) {
    std::ofstream(dir.File("diskvigil.cfg"), std::ios::binary) << DISTRIBUTOR_FILE;
    return dir.File("diskvigil.cfg");
  }
  std::string Stored(std::string_view name) const {
    return store.ReadValue(ConfigKey, name, SETTING_CAPACITY, "<none>");
  }
  // The drive names of the warnings shown so far, from their messages.
  std::vector<std::string> WarnedAbout() const {
    std::vector<std::string> names;
    const std::string before = "your ", after = " drive has reached";
    for (const LowSpaceRequest& request : dialog.shown) {
      std::size_t start = request.message.find(before) + before.size();
      names.push_back(request.message.substr(start, request.message.find(after) - start));
    }
    return names;
  }

  test::TempDir dir;
  test::SimRig rig;
  platform::RegistryStore registry;
  SettingsStore store;
  CDistributorInfo distributor;
  Settings settings;
  MonitorState state;
  FakeLowSpaceDialog dialog;
  FakeSheet sheet{state};
  CapacityCheck check{rig.table, settings, distributor, state, dialog, sheet};
};

using Names = std::vector<std::string>;

// Two volumes: C: at 85 % and D: at 40 % (the drive as a whole at 84 %).
constexpr const char* C85_D40 = R"([
    {"root": "C:\\", "totalBytes": 10000, "freeBytes": 1500},
    {"root": "D:\\", "totalBytes": 100, "freeBytes": 60}])";

TEST(CheckCapacity, ComparesStrictlyWithTheThreshold) {
  // One volume, at 80 % used on the first check and 81 % on the second.
  CapacityRig rig(R"([{"root": "/", "totalBytes": 100, "freeBytes": [20, 19]}])", {"/"});
  rig.check.CheckCapacity(0);
  EXPECT_TRUE(rig.dialog.shown.empty()) << "80 % is not above a threshold of 80";
  rig.check.CheckCapacity(0);
  EXPECT_EQ(rig.WarnedAbout(), Names{"ABC 1234  "})
      << "a single volume is warned about as the whole drive, by its model number";
}

TEST(CheckCapacity, VolumeWarningsComeFirstAndReplaceTheWholeDriveWarning) {
  const Names cd = {"C:\\", "D:\\"};
  struct Case {
    const char* what;
    const char* volumes;
    Names roots;
    std::function<void(Settings&)> adjust;
    Names warned;
  };
  const Case cases[] = {
      {"C: over, D: under", C85_D40, cd, nullptr, {"C:\\"}},
      {"both over, in volume order",
       R"([{"root": "/home", "totalBytes": 1000, "freeBytes": 90},
           {"root": "/", "totalBytes": 1000, "freeBytes": 150}])",
       {"/home", "/"},
       nullptr,
       {"/home", "/"}},
      {"partition warnings off",
       C85_D40,
       cd,
       [](Settings& s) { s.CapWarnPartition = 0; },
       {"ABC 1234  "}},
      {"no volume above its threshold",
       C85_D40,
       cd,
       [](Settings& s) { s.CapWarnPartitionPercent = 85; },
       {"ABC 1234  "}},
      {"drive warnings off",
       C85_D40,
       cd,
       [](Settings& s) {
         s.CapWarnPartition = 0;
         s.CapWarnDrive = 0;
       },
       {}},
      {"drive threshold at the drive's share",
       C85_D40,
       cd,
       [](Settings& s) {
         s.CapWarnPartitionPercent = 85;
         s.CapWarnDrivePercent = 84;
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CapacityRig rig(c.volumes, c.roots);
    if (c.adjust) c.adjust(rig.settings);
    rig.check.CheckCapacity(0);
    EXPECT_EQ(rig.WarnedAbout(), c.warned);
  }
}

TEST(CheckCapacity, WarningTellsTheShareAndTheDistributorsOffer) {
  CapacityRig rig(C85_D40, {"C:\\", "D:\\"});
  rig.check.CheckCapacity(0);
  ASSERT_EQ(rig.dialog.shown.size(), 1u);
  const LowSpaceRequest& shown = rig.dialog.shown[0];
  EXPECT_EQ(shown.message,
            "Diskvigil has detected that your C:\\ drive has reached 85% of capacity.  You may "
            "order a larger hard drive from Disk Barn at a 0% discount by calling 555-0100 or "
            "click below to go to their web site for the latest discount offerings.");
  EXPECT_EQ(shown.webAddress, "http://diskbarn.example/");
  EXPECT_EQ(shown.warnAtPercent, 80) << "the dialog proposes the threshold in force";

  EXPECT_EQ(LowSpaceMessage("100% Disks", 91, "%s & Co", 0, ""),
            "Diskvigil has detected that your 100% Disks drive has reached 91% of capacity.  You "
            "may order a larger hard drive from %s & Co at a 0% discount by calling  or click "
            "below to go to their web site for the latest discount offerings.");
}

// Without a distributor file there is nobody to order from: no offer with blank names, and no
// link to a web site that is not there (even where a file gives an address but no name).
TEST(CheckCapacity, WithoutADistributorNameTheWarningMakesNoOfferAndShowsNoLink) {
  for (const char* address : {"", "http://diskbarn.example/"}) {
    CapacityRig rig(C85_D40, {"C:\\", "D:\\"});
    rig.distributor.name.clear();
    rig.distributor.phone.clear();
    rig.distributor.webAddress = address;
    rig.check.CheckCapacity(0);
    ASSERT_EQ(rig.dialog.shown.size(), 1u) << address;
    EXPECT_EQ(rig.dialog.shown[0].message,
              "Diskvigil has detected that your C:\\ drive has reached 85% of capacity.")
        << address;
    EXPECT_EQ(rig.dialog.shown[0].webAddress, "") << address;
  }
}

TEST(CheckCapacity, DialogAnswersDecideWhatIsStoredAndShown) {
  struct Case {
    const char* what;
    bool wholeDrive;  // else the volume C:
    int result;
    int32_t sheetIsOpen;
    const char* storedDrive;
    const char* storedPartition;
    std::vector<std::string> sheetActions;
  };
  const Case cases[] = {
      {"volume, OK", false, LOW_SPACE_OK, 0, "<none>", "90", {}},
      {"volume, OK, window open", false, LOW_SPACE_OK, 1, "<none>", "90", {"partition 90"}},
      {"volume, View Capacity Info",
       false,
       LOW_SPACE_VIEW_CAPACITY,
       0,
       "<none>",
       "90",
       {"open page 4 (warning guard held)"}},
      {"volume, View Capacity Info, window open",
       false,
       LOW_SPACE_VIEW_CAPACITY,
       1,
       "<none>",
       "90",
       {"partition 90", "drive 80"}},
      {"volume, closed", false, LOW_SPACE_CLOSED, 1, "<none>", "<none>", {}},
      {"drive, OK", true, LOW_SPACE_OK, 0, "90", "<none>", {}},
      {"drive, OK, window open", true, LOW_SPACE_OK, 1, "90", "<none>", {"drive 90"}},
      {"drive, View Capacity Info",
       true,
       LOW_SPACE_VIEW_CAPACITY,
       0,
       "90",
       "<none>",
       {"open page 4 (warning guard held)"}},
      {"drive, View Capacity Info, window open",
       true,
       LOW_SPACE_VIEW_CAPACITY,
       1,
       "90",
       "<none>",
       {"partition 80", "drive 90"}},
      {"drive, closed", true, LOW_SPACE_CLOSED, 0, "<none>", "<none>", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // C: at 85 % twice, then at 95 %; D: small and at 40 %. The drive: 84 % twice, then 94 %.
    CapacityRig rig(R"([
        {"root": "C:\\", "totalBytes": 1000, "freeBytes": [150, 150, 50]},
        {"root": "D:\\", "totalBytes": 10, "freeBytes": 6}])",
                    {"C:\\", "D:\\"});
    // One kind of warning at a time: the other's threshold is not what this case is about.
    (c.wholeDrive ? rig.settings.CapWarnPartition : rig.settings.CapWarnDrive) = 0;
    rig.state.sheetIsOpen = c.sheetIsOpen;
    rig.dialog.result = c.result;
    rig.dialog.accept = 90;
    rig.check.CheckCapacity(0);
    ASSERT_EQ(rig.dialog.shown.size(), 1u);
    EXPECT_EQ(rig.Stored("CapWarnDrivePercent"), c.storedDrive);
    EXPECT_EQ(rig.Stored("CapWarnPartitionPercent"), c.storedPartition);
    EXPECT_EQ(rig.sheet.actions, c.sheetActions);
    EXPECT_EQ(rig.state.lowSpaceDialogOpen, 0);

    const bool accepted = c.result != LOW_SPACE_CLOSED;
    const int32_t changed =
        c.wholeDrive ? rig.settings.CapWarnDrivePercent : rig.settings.CapWarnPartitionPercent;
    EXPECT_EQ(changed, accepted ? 90 : 80);
    EXPECT_EQ(rig.distributor.warnPercent, c.wholeDrive && accepted ? 90 : 80)
        << "the distributor's threshold follows the drive threshold only";

    // The next check at the same share warns again only if nothing was accepted; above the new
    // threshold it warns in any case.
    rig.dialog.result = LOW_SPACE_CLOSED;
    rig.check.CheckCapacity(0);
    EXPECT_EQ(rig.dialog.shown.size(), accepted ? 1u : 2u) << "at the same share";
    const std::size_t before = rig.dialog.shown.size();
    rig.check.CheckCapacity(0);
    EXPECT_EQ(rig.dialog.shown.size(), before + 1) << "above 90 %";
  }
}

// A check that arrives while a warning is open (a poll in the dialog's event loop, or a warning
// raised from a sheet opened by "View Capacity Info") shows no second warning.
TEST(CheckCapacity, NestedCheckWhileAWarningIsOpenShowsNone) {
  CapacityRig rig(C85_D40, {"C:\\", "D:\\"});
  int32_t guardDuringNestedCheck = -1;
  rig.dialog.whileOpen = [&] {
    rig.check.CheckCapacity(0);
    guardDuringNestedCheck = rig.state.lowSpaceDialogOpen;
  };
  rig.check.CheckCapacity(0);
  EXPECT_EQ(rig.WarnedAbout(), Names{"C:\\"}) << "the nested warnings are dropped, not queued";
  EXPECT_EQ(guardDuringNestedCheck, 1) << "the nested check must leave the outer guard alone";
  EXPECT_EQ(rig.state.lowSpaceDialogOpen, 0);
}

}  // namespace
}  // namespace dv

// The distributor file: where it is, what each of its lines gives, how the stored drive threshold
// takes over from it, and the two bytes the About page shows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "monitor/distributor_info.h"
#include "support/sim_fixture.h"
#include "support/store_fixture.h"

namespace dv {
namespace {

struct Store : test::SettingsRig {
  std::string WriteFile(const std::string& content, const std::string& name = "diskvigil.cfg") {
    std::string path = dir.File(name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  std::string Stored(std::string_view name) const {
    return settings.ReadValue(ConfigKey, name, 300, "<none>");
  }
};

// The extension after the last dot of the file name becomes "cfg", or ".cfg" is appended when
// there is none; a dot in a folder name or a leading dot does not count, and a path ending in a
// slash or an empty path gives "".
TEST(DistributorFilePath, IsTheExecutablePathWithTheExtensionCfg) {
  struct Case {
    const char* executable;
    const char* file;
  };
  const Case cases[] = {
      {"/opt/diskvigil/bin/diskvigil", "/opt/diskvigil/bin/diskvigil.cfg"},
      {"/opt/diskvigil/bin/diskvigil.bin", "/opt/diskvigil/bin/diskvigil.cfg"},
      {"/opt/v1.2/bin/diskvigil", "/opt/v1.2/bin/diskvigil.cfg"},  // a dot in a folder name
      {"/HLPTOOLS/MONITOR.HLP", "/HLPTOOLS/MONITOR.cfg"},
      {"/usr/bin/.diskvigil", "/usr/bin/.diskvigil.cfg"},  // a hidden name has no extension
      {"diskvigil", "diskvigil.cfg"},
      {"/usr/bin/", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DistributorFilePath(c.executable), c.file) << '"' << c.executable << '"';
}

TEST(DistributorInfo, ReadsTheFieldsLineByLine) {
  struct Case {
    const char* what;
    std::string content;
    std::string name, phone, webAddress;
    int32_t startPage, warnPercent;
  };
  const std::string longName(400, 'n');
  const Case cases[] = {
      {"six lines", "AY\r\nDisk Barn\r\n555-0100\r\nhttp://diskbarn.example/\r\n2\r\n75\r\n",
       "Disk Barn", "555-0100", "http://diskbarn.example/", 2, 75},
      {"line 5 names the About page", "AY\r\nDisk Barn\r\n555-0100\r\nweb\r\n5\r\n75\r\n",
       "Disk Barn", "555-0100", "web", 5, 75},
      {"five lines: the threshold from line 5", "AY\r\nDisk Barn\r\n555-0100\r\nweb\r\n65\r\n",
       "Disk Barn", "555-0100", "web", 0, 65},
      {"line 1 of blanks moves every field up", "  \r\nDisk Barn\r\n555-0100\r\nweb\r\n3\r\n70",
       "555-0100", "web", "3", 0, 70},
      {"lines ended by LF alone", "AY\nDisk Barn\n555-0100\nweb\n1\n60\n", "Disk Barn", "555-0100",
       "web", 1, 60},
      {"one-character lines", "AY\nD\r\nP\nW\n4\n9", "D", "P", "W", 4, 9},
      {"text after the threshold", "AY\r\nN\r\nP\r\nW\r\n1\r\n85 percent\r\nthanks\r\n", "N", "P",
       "W", 1, 85},
      {"beyond the 298 bytes once expected", "AY\r\n" + longName + "\r\nP\r\nW\r\n1\r\n77",
       longName, "P", "W", 1, 77},
      {"a page that does not exist", "AY\r\nN\r\nP\r\nW\r\n9\r\n80", "N", "P", "W", 0, 80},
      {"a negative page", "AY\r\nN\r\nP\r\nW\r\n-1\r\n80", "N", "P", "W", 0, 80},
      {"a NUL ends the text", std::string("AY\r\nN\r\nP\r\nW\r\n1\r\n50\0\r\n9", 22), "N", "P", "W",
       1, 50},
  };
  // Each case gets a fresh store, so nothing is stored and the file's own threshold shows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store store;
    CDistributorInfo info(store.WriteFile(c.content), store.settings);
    EXPECT_EQ(info.name, c.name);
    EXPECT_EQ(info.phone, c.phone);
    EXPECT_EQ(info.webAddress, c.webAddress);
    EXPECT_EQ(info.startPage, c.startPage);
    EXPECT_EQ(info.warnPercent, c.warnPercent);
    EXPECT_EQ(info.discountPercent, 0);
    // length counts every byte of the file, including the NUL and what follows it: 22 in the NUL
    // case.
    EXPECT_EQ(info.length, static_cast<int32_t>(c.content.size()));
  }
}

// A missing file, a directory and an empty path all leave the fields empty and length at -1, and
// warnPercent keeps its default of 80 although 55 is stored.
TEST(DistributorInfo, WithoutAFileEverythingKeepsItsDefault) {
  Store store;
  store.settings.WriteValue(ConfigKey, "CapWarnDrivePercent", "55");
  std::filesystem::create_directory(store.dir.File("folder.cfg"));
  for (const std::string& path :
       {store.dir.File("missing.cfg"), store.dir.File("folder.cfg"), std::string()}) {
    SCOPED_TRACE('"' + path + '"');
    CDistributorInfo info(path, store.settings);
    EXPECT_EQ(info.name, "");
    EXPECT_EQ(info.phone, "");
    EXPECT_EQ(info.webAddress, "");
    EXPECT_EQ(info.startPage, 0);
    EXPECT_EQ(info.warnPercent, 80) << "the stored threshold is consulted only with a file";
    EXPECT_EQ(info.length, -1);
  }
}

TEST(DistributorInfo, StoredThresholdReplacesTheFilesUnlessItIsExactlyZero) {
  struct Case {
    const char* stored;  // nullptr: nothing stored
    int32_t warnPercent;
  };
  // The stored text is read as a leading decimal number: "12abc" gives 12 and " 60" gives 60,
  // while "0", "abc", "" and nothing stored all keep the file's 75.
  const Case cases[] = {
      {nullptr, 75}, {"0", 75}, {"55", 55}, {"12abc", 12}, {" 60", 60}, {"abc", 75}, {"", 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "(nothing stored)");
    Store store;
    if (c.stored) store.settings.WriteValue(ConfigKey, "CapWarnDrivePercent", c.stored);
    CDistributorInfo info(store.WriteFile("AY\r\nN\r\nP\r\nW\r\n1\r\n75\r\n"), store.settings);
    EXPECT_EQ(info.warnPercent, c.warnPercent);
  }
}

// Installed files are often read-only. Root may open any file for writing, so the second half
// uses a file nobody may write while it runs: this test program itself.
TEST(DistributorInfo, ReadOnlyFileIsRead) {
  Store store;
  std::string path = store.WriteFile("AY\r\nDisk Barn\r\n555-0100\r\nweb\r\n2\r\n75\r\n");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  CDistributorInfo info(path, store.settings);
  EXPECT_EQ(info.name, "Disk Barn");
  EXPECT_EQ(info.warnPercent, 75);

  // The running test executable, found through /proc/self/exe; only its length, capped at
  // DISTRIBUTOR_FILE_LIMIT, and the threshold are checked, not the fields its bytes happen to
  // form.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  store.settings.WriteValue(ConfigKey, "CapWarnDrivePercent", "55");
  CDistributorInfo running(self, store.settings);
  EXPECT_EQ(running.length, static_cast<int32_t>(std::min<std::uintmax_t>(
                                std::filesystem::file_size(self), DISTRIBUTOR_FILE_LIMIT)));
  EXPECT_EQ(running.warnPercent, 55) << "a file that was read lets the stored threshold in";
}

TEST(DistributorInfo, ReadsTheFirst64KiBAndIgnoresTheRest) {
  Store store;
  // Line 2 ends only beyond the limit: cut there, it has no line feed and the name is empty.
  const std::string content = "AY\r\n" + std::string(70000, 'n') + "\r\nP\r\nW\r\n1\r\n75\r\n";
  CDistributorInfo info(store.WriteFile(content), store.settings);
  EXPECT_EQ(info.length, 65536);
  EXPECT_EQ(info.name, "");
  EXPECT_EQ(info.phone, "");
}

TEST(DistributorInfo, SavingAThresholdStoresItAsDecimalText) {
  Store store;
  CDistributorInfo info(store.WriteFile("AY\r\nN\r\nP\r\nW\r\n1\r\n75\r\n"), store.settings);
  // SaveDrivePercent updates warnPercent as well as the stored "CapWarnDrivePercent", while
  // SavePartitionPercent writes only its own key.
  info.SaveDrivePercent(90);
  EXPECT_EQ(info.warnPercent, 90);
  EXPECT_EQ(store.Stored("CapWarnDrivePercent"), "90");
  info.SavePartitionPercent(7);
  EXPECT_EQ(store.Stored("CapWarnPartitionPercent"), "7");
  EXPECT_EQ(info.warnPercent, 90) << "the partition threshold is not the distributor's";

  // The next start proposes the saved threshold.
  CDistributorInfo next(store.dir.File("diskvigil.cfg"), store.settings);
  EXPECT_EQ(next.warnPercent, 90);
}

// The letter and flag are taken only when the file holds at least two bytes, and the function then
// returns true; otherwise both stay blank. Each written file is made read-only, so reading must
// not need write access.
TEST(DistributorBytes, TakesTheFirstTwoBytesOnlyWhenBothAreThere) {
  struct Case {
    const char* what;
    const char* content;  // nullptr: no file
    char letter, flag;
  };
  const Case cases[] = {
      {"a full file", "AY\r\nDisk Barn\r\n", 'A', 'Y'},
      {"exactly two bytes", "BN", 'B', 'N'},
      {"a single byte", "A", ' ', ' '},
      {"an empty file", "", ' ', ' '},
      {"no file", nullptr, ' ', ' '},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store store;
    // In the no-file case the path names a file that is never written.
    std::string path = c.content ? store.WriteFile(c.content) : store.dir.File("missing.cfg");
    if (c.content) chmod(path.c_str(), 0444);
    MonitorState state;
    EXPECT_EQ(ReadDistributorBytes(path, state), c.letter != ' ');
    EXPECT_EQ(state.aboutLogoLetter, c.letter);
    EXPECT_EQ(state.aboutCourtesyFlag, c.flag);
  }
}

}  // namespace
}  // namespace dv

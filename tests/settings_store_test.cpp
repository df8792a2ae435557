// The settings store on the registry database: key paths, reading with defaults, writing
// string values, the atoi reading, the start-up load and where the state directory is.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/state_dir.h"
#include "settings/setting_text.h"
#include "settings/settings.h"
#include "support/sim_fixture.h"
#include "support/store_fixture.h"
#include "support/unprivileged.h"

namespace dv {
namespace {

using test::QueryRegistry;
using test::TempDir;

// Adds raw SQL access to the rig's registry database, so tests can check what the settings layer
// left in its tables.
struct Store : test::SettingsRig {
  std::vector<std::string> Query(const std::string& sql) const {
    return QueryRegistry(dir.path(), sql);
  }
};

using Rows = std::vector<std::string>;

TEST(Settings, FreshStoreLoadsTheDefaults) {
  Store store;
  ASSERT_TRUE(store.registry.IsOpen()) << store.registry.Error();
  // A fresh store answers 1 for the disclaimer flag without any value being stored.
  EXPECT_EQ(ReadSettingNumber(store.settings, setting::SHOW_DISCLAIMER), 1) << "disclaimer shown";
  // The second argument is the threshold both capacity percentages take when none is stored.
  Settings loaded = LoadSettings(store.settings, 80);
  // The four TestDrive entries come from the values TestDrive0 to TestDrive3; the next test's
  // write of TestDrive2 changes only entry 2.
  EXPECT_EQ(loaded.TestDrive, (std::array<int32_t, 4>{1, 1, 1, 1})) << "every drive polled";
  EXPECT_EQ(loaded.Hours, 1);
  EXPECT_EQ(loaded.Minutes, 0);
  EXPECT_EQ(loaded.Notify, 0) << "every incident";
  EXPECT_EQ(loaded.CapWarnDrive, 1);
  EXPECT_EQ(loaded.CapWarnPartition, 1);
  EXPECT_EQ(loaded.CapWarnDrivePercent, 80);
  EXPECT_EQ(loaded.CapWarnPartitionPercent, 80);

  // Both thresholds take the distributor's threshold when nothing is stored; a stored "0" is a
  // threshold of 0, not a missing value.
  store.settings.WriteValue(ConfigKey, "CapWarnDrivePercent", "0");
  // Loading again with 65 changes only the threshold that has no stored value.
  loaded = LoadSettings(store.settings, 65);
  EXPECT_EQ(loaded.CapWarnDrivePercent, 0);
  EXPECT_EQ(loaded.CapWarnPartitionPercent, 65);
  // The one row is the "0" written above; the defaults read by both LoadSettings calls leave no
  // value rows behind.
  EXPECT_EQ(store.Query("SELECT count(*) FROM reg_value"), Rows{"1"}) << "reads store nothing";
}

// Each stored text is read as atoi reads it.
TEST(Settings, StoredTextsLoadTheAtoiWay) {
  Store store;
  store.settings.WriteValue(ConfigKey, "Hours", "abc");
  store.settings.WriteValue(ConfigKey, "CapWarnDrivePercent", "12abc");
  store.settings.WriteValue(ConfigKey, "Minutes", " 45 minutes");
  store.settings.WriteValue(ConfigKey, "Notify", "");
  // WriteSettingNumber stores decimal text, here "0", so drive 2 alone stops being polled.
  WriteSettingNumber(store.settings, "TestDrive2", 0);
  Settings loaded = LoadSettings(store.settings, 80);
  EXPECT_EQ(loaded.Hours, 0) << "letters only";
  EXPECT_EQ(loaded.CapWarnDrivePercent, 12) << "12 followed by letters";
  EXPECT_EQ(loaded.Minutes, 45);
  EXPECT_EQ(loaded.Notify, 0) << "empty text";
  EXPECT_EQ(loaded.TestDrive, (std::array<int32_t, 4>{1, 1, 0, 1}));
}

// AtoiReading skips leading white space, takes one optional sign that must be followed at once by
// a digit, reads digits up to the first other character, and clamps to the int32_t range: "- 5"
// gives 0, "1 2" gives 1, and "99999999999" gives 2147483647.
TEST(SettingText, AtoiReadingAndDecimalText) {
  struct Case {
    const char* text;
    int32_t number;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 0},
      {"12abc", 12},
      {"  7", 7},
      {"\t\n-7", -7},
      {"+3", 3},
      {"- 5", 0},
      {"1 2", 1},
      {"0080", 80},
      {"2147483647", std::numeric_limits<int32_t>::max()},
      {"99999999999", std::numeric_limits<int32_t>::max()},
      {"-99999999999", std::numeric_limits<int32_t>::min()},
  };
  for (const Case& c : cases) EXPECT_EQ(AtoiReading(c.text), c.number) << '"' << c.text << '"';
  // DecimalText must give text that AtoiReading reads back to the same number, INT32_MIN included,
  // whose magnitude has no positive int32_t.
  for (int32_t n : {0, 1, 23, -5, std::numeric_limits<int32_t>::min()})
    EXPECT_EQ(AtoiReading(DecimalText(n)), n);
  EXPECT_EQ(DecimalText(0), "0");
  EXPECT_EQ(DecimalText(-5), "-5");
}

TEST(SettingsStore, FirstAccessCreatesEveryKeyOfTheConfigPath) {
  Store store;
  // Even a read of a missing value creates every component key, one row per prefix of the path,
  // while storing no value.
  EXPECT_EQ(store.settings.ReadValue(ConfigKey, "Hours", SETTING_CAPACITY, "1"), "1");
  EXPECT_EQ(store.Query("SELECT path FROM reg_key ORDER BY path"),
            (Rows{"SOFTWARE", "SOFTWARE\\Halvern", "SOFTWARE\\Halvern\\Diskvigil",
                  "SOFTWARE\\Halvern\\Diskvigil\\config"}));
  // A write on a fresh store creates them the same way.
  Store other;
  other.settings.WriteValue(ConfigKey, "Hours", "2");
  // A write alone creates the same four key rows.
  EXPECT_EQ(other.Query("SELECT count(*) FROM reg_key"), Rows{"4"});
}

TEST(SettingsStore, WritingStoresTheTextAndOneNul) {
  Store store;
  store.settings.WriteValue(ConfigKey, "TestDrive0", "1");
  store.settings.WriteValue(ConfigKey, "CapWarnDrivePercent", "");
  // Values are stored as type 1 with the text's bytes and one terminating NUL: "1" becomes 31 00
  // with length 2, and the empty text a lone 00 with length 1.
  EXPECT_EQ(store.Query("SELECT name, type, length(data), hex(data) FROM reg_value ORDER BY name"),
            (Rows{"CapWarnDrivePercent|1|1|00", "TestDrive0|1|2|3100"}));
  // What a user sees with the sqlite3 command.
  std::string command = "sqlite3 -readonly " + store.dir.path() +
                        "/registry.db \"SELECT hex(data) FROM reg_value WHERE name='TestDrive0'\"";
  // Reads the value through the sqlite3 command-line tool, which must be on the path, so the bytes
  // are checked by a reader other than the store's own code.
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[64] = {};
  // fgets keeps the newline, hence the expected "3100\n".
  bool got = fgets(line, sizeof line, pipe) != nullptr;
  EXPECT_EQ(pclose(pipe), 0) << command;
  EXPECT_TRUE(got);
  EXPECT_STREQ(line, "3100\n");
}

TEST(SettingsStore, ReadsTheDefaultWhenNothingUsableIsStored) {
  Store store;
  // 254 characters plus the NUL need 255 bytes, which a capacity of 255 holds; 255 characters need
  // 256.
  const std::string fits(254, 'x'), tooLong(255, 'y');
  store.settings.WriteValue(ConfigKey, "Fits", fits);
  store.settings.WriteValue(ConfigKey, "TooLong", tooLong);
  EXPECT_EQ(store.settings.ReadValue(ConfigKey, "Fits", 255, "d"), fits);
  EXPECT_EQ(store.settings.ReadValue(ConfigKey, "TooLong", 255, "d"), "d")
      << "255 characters and the NUL need 256 bytes";
  // The same value comes back once the capacity, 300, can hold it, so a refused read leaves the
  // stored value as it was.
  EXPECT_EQ(store.settings.ReadValue(ConfigKey, "TooLong", 300, "d"), tooLong);
  EXPECT_EQ(store.settings.ReadValue(ConfigKey, "Missing", 255, "d"), "d");
  // A value of the same name under another key is not found.
  EXPECT_EQ(store.settings.ReadValue("SOFTWARE\\Other", "Fits", 255, "d"), "d") << "other key";

  // Values put in by hand with sqlite3: the type is not looked at, a missing NUL is tolerated.
  store.Query(
      "INSERT INTO reg_value VALUES ('SOFTWARE\\Halvern\\Diskvigil\\config', 'ByHand', 4, "
      "'37')");
  // The hand-inserted row has type 4 and text data without a NUL, and is still read as "37".
  EXPECT_EQ(store.settings.ReadValue(ConfigKey, "ByHand", 255, "d"), "37");
}

TEST(SettingsStore, KeyAndValueNamesIgnoreCaseAndKeepTheirFirstSpelling) {
  Store store;
  store.settings.WriteValue(ConfigKey, "Hours", "3");
  // The second write names the same key and value in other case; it updates the existing row, so
  // the first spellings stay and only the data changes, to "5" (hex 3500).
  store.settings.WriteValue("software\\HALVERN\\diskvigil\\Config", "HOURS", "5");
  EXPECT_EQ(store.settings.ReadValue(ConfigKey, "hours", 255, "1"), "5");
  EXPECT_EQ(store.Query("SELECT key, name, hex(data) FROM reg_value"),
            Rows{"SOFTWARE\\Halvern\\Diskvigil\\config|Hours|3500"});
  // The differently cased path adds no keys.
  EXPECT_EQ(store.Query("SELECT count(*) FROM reg_key"), Rows{"4"});
}

TEST(SettingsStore, OpenKeyPathWalksComponentsAndStaysPutOnEmptyOnes) {
  Store store;
  struct Case {
    const char* path;
    const char* reached;
  };
  // Empty components from doubled, leading or trailing backslashes are skipped, and the reached
  // path joins the rest with single backslashes; an empty path gives the root, whose path is "".
  const Case cases[] = {
      {"A\\\\B\\", "A\\B"},  // doubled and trailing backslashes
      {"\\A\\B", "A\\B"},    // a leading one
      {"A\\B\\\\\\", "A\\B"},
      {"", ""},  // the root itself
  };
  for (const Case& c : cases) {
    std::optional<RegistryKey> key = store.settings.OpenKeyPath(LocalMachineKey(), c.path);
    ASSERT_TRUE(key) << c.path;
    EXPECT_EQ(key->path, c.reached) << c.path;
  }
  // Only A and A\B are stored: the root has no row, and the repeated paths add none.
  EXPECT_EQ(store.Query("SELECT path FROM reg_key ORDER BY path"), (Rows{"A", "A\\B"}));

  // Below another key than the root.
  std::optional<RegistryKey> below = store.settings.OpenKeyPath({"A"}, "C\\D");
  // The path is resolved below the given key's path, here A, reaching A\C\D.
  ASSERT_TRUE(below);
  EXPECT_EQ(below->path, "A\\C\\D");
}

TEST(RegistryStore, FileIsAWalDatabaseWithTheDocumentedTables) {
  Store store;
  // The database file reports WAL journal mode.
  EXPECT_EQ(store.Query("PRAGMA journal_mode"), Rows{"wal"});
  // reg_key has one TEXT primary-key column; reg_value's primary key is the pair key and name (pk
  // positions 1 and 2), and all four of its columns are NOT NULL.
  EXPECT_EQ(store.Query("SELECT name, type, \"notnull\", pk FROM pragma_table_info('reg_key')"),
            Rows{"path|TEXT|0|1"});
  EXPECT_EQ(store.Query("SELECT name, type, \"notnull\", pk FROM pragma_table_info('reg_value')"),
            (Rows{"key|TEXT|1|1", "name|TEXT|1|2", "type|INTEGER|1|0", "data|BLOB|1|0"}));
  // A second connection (a second running copy) opens the same file as it is.
  platform::RegistryStore again(store.dir.path());
  // A second RegistryStore on the same directory opens while the first is still open.
  EXPECT_TRUE(again.IsOpen()) << again.Error();
}

TEST(RegistryStore, StoreThatCannotBeOpenedGivesDefaultsAndTellsEveryLostWrite) {
  TempDir dir;
  test::ToldTrouble told;
  // The directory does not exist, so the database file cannot be opened; the error names the
  // file's full path.
  platform::RegistryStore missing(dir.File("no/such/dir"), &told.trouble);
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_NE(missing.Error().find(dir.File("no/such/dir/registry.db")), std::string::npos)
      << missing.Error();
  // The open failure is reported once, through the trouble sink, when the store is constructed.
  ASSERT_EQ(told.lines.size(), 1u) << told.All();
  EXPECT_NE(told.lines[0].find("neither read nor saved"), std::string::npos) << told.All();
  SettingsStore settings(missing);
  // The write is lost and reported; the read then gives its default, and OpenKeyPath finds
  // nothing.
  settings.WriteValue(ConfigKey, "Hours", "7");
  EXPECT_EQ(settings.ReadValue(ConfigKey, "Hours", 255, "1"), "1");
  EXPECT_FALSE(settings.OpenKeyPath(LocalMachineKey(), "A"));
  // The report names the setting, its text and the store's error.
  EXPECT_EQ(told.With("the setting Hours (\"7\") was not saved: " + missing.Error()).size(), 1u)
      << told.All();
}

// StateDirInputs is given positionally: an option, an environment value, a flag, an XDG directory
// and a home. The option wins, then the environment value; with both empty and the flag set,
// /var/lib/diskvigil is used; otherwise the XDG directory if it is absolute, else the home's
// .local/state; with nothing, the result is empty. Trailing and doubled slashes and ".." are
// removed.
TEST(StateDir, ChosenByOptionThenEnvironmentThenUser) {
  struct Case {
    platform::StateDirInputs in;
    const char* dir;
  };
  const Case cases[] = {
      {{"/opt/st/", "/env", true, "/xdg", "/home/u"}, "/opt/st"},
      {{"", "/env//st", true, "/xdg", "/home/u"}, "/env/st"},
      {{"", "", true, "/xdg", "/home/u"}, "/var/lib/diskvigil"},
      {{"", "", false, "/xdg", "/home/u"}, "/xdg/diskvigil"},
      {{"", "", false, "", "/home/u"}, "/home/u/.local/state/diskvigil"},
      {{"", "", false, "relative", "/home/u"}, "/home/u/.local/state/diskvigil"},
      {{"", "", false, "", ""}, ""},
      {{"/a/b/../c", "", false, "", ""}, "/a/c"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::ChooseStateDir(c.in), c.dir) << c.dir;
  // A relative option is made absolute against the current directory.
  std::string relative = platform::ChooseStateDir({"st", "", false, "", ""});
  EXPECT_EQ(relative, std::filesystem::current_path().string() + "/st");
}

// ChooseDemoStateDir honours only the option; the environment value and the flag are ignored, and
// the chosen directories get the -demo suffix.
TEST(StateDir, DemoKeepsItsOwnUnlessTold) {
  struct Case {
    platform::StateDirInputs in;
    const char* dir;
  };
  const Case cases[] = {
      {{"/opt/st", "/env", true, "/xdg", "/home/u"}, "/opt/st"},
      {{"", "/env", true, "/xdg", "/home/u"}, "/xdg/diskvigil-demo"},
      {{"", "/env", false, "", "/home/u"}, "/home/u/.local/state/diskvigil-demo"},
      {{"", "", false, "relative", "/home/u"}, "/home/u/.local/state/diskvigil-demo"},
      {{"", "", false, "", ""}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::ChooseDemoStateDir(c.in), c.dir) << c.dir;
}

TEST(StateDir, CreatedWithMode0700WhenMissing) {
  TempDir dir;
  std::string error;
  std::string nested = dir.File("a/b/diskvigil");
  // Every missing parent is created as well, each with mode 0700, as the loop checks.
  ASSERT_TRUE(platform::PrepareStateDir(nested, error)) << error;
  for (const std::string& made : {dir.File("a"), dir.File("a/b"), nested}) {
    struct stat info {};
    ASSERT_EQ(stat(made.c_str(), &info), 0) << made;
    EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
  }
  // A second call on the directory, now existing, succeeds.
  EXPECT_TRUE(platform::PrepareStateDir(nested, error)) << "an existing directory is fine";

  { std::ofstream(dir.File("file")) << "x"; }
  // A regular file, a path beneath a file and an empty path are refused; the error for the file
  // names it.
  EXPECT_FALSE(platform::PrepareStateDir(dir.File("file"), error));
  EXPECT_NE(error.find(dir.File("file")), std::string::npos) << error;
  EXPECT_FALSE(platform::PrepareStateDir(dir.File("file/sub"), error));
  EXPECT_FALSE(platform::PrepareStateDir("", error));
}

// A home directory on another disk is commonly reached through a link: the directory is the
// user's choice, so the link is followed once, and the store opens where it leads.
TEST(StateDir, ALinkAnywhereInThePathIsResolvedOnce) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("real").c_str(), 0700), 0);
  ASSERT_EQ(symlink(dir.File("real").c_str(), dir.File("home").c_str()), 0);
  std::string error;
  // The path runs through the link "home"; the returned path is the resolved one, under "real".
  std::optional<std::string> prepared =
      platform::PrepareStateDir(dir.File("home/.local/state/diskvigil"), error);
  ASSERT_TRUE(prepared) << error;
  EXPECT_EQ(*prepared, dir.File("real/.local/state/diskvigil"));

  test::ToldTrouble told;
  // The store opens in the resolved directory and reports no trouble.
  platform::RegistryStore registry(*prepared, &told.trouble);
  SettingsStore settings(registry);
  settings.WriteValue(ConfigKey, "Hours", "4");
  EXPECT_TRUE(told.lines.empty()) << told.All();
  EXPECT_EQ(settings.ReadValue(ConfigKey, "Hours", 255, "1"), "4");
  EXPECT_TRUE(std::filesystem::exists(dir.File("real/.local/state/diskvigil/registry.db")));
}

// A directory that someone else may change is refused: a file planted there could redirect or
// stop a program that may run as root. The message says how to mend it.
TEST(StateDir, ADirectoryOthersMayChangeIsRefusedWithTheMend) {
  TempDir dir;
  struct Case {
    const char* what;
    mode_t mode;
    uid_t owner;
    std::string mend;
  };
  // Group or other write permission is refused, the sticky bit notwithstanding; the mend given is
  // "chmod go-w " followed by the path.
  std::vector<Case> cases = {
      {"written by anyone", 0777, geteuid(), "chmod go-w "},
      {"written by its group", 0770, geteuid(), "chmod go-w "},
      {"sticky and written by anyone", 01777, geteuid(), "chmod go-w "},
  };
  // Giving a directory another owner needs root, so the other-owner case runs only then, expecting
  // "chown root ".
  if (geteuid() == 0) cases.push_back({"another user's", 0700, test::NOBODY, "chown root "});
  for (const Case& c : cases) {
    const std::string state = dir.File(std::string("state ") + c.what);
    ASSERT_EQ(mkdir(state.c_str(), 0700), 0);
    // chmod after mkdir sets the exact mode, whatever umask applied at creation.
    ASSERT_EQ(chmod(state.c_str(), c.mode), 0);
    if (c.owner != geteuid()) {
      ASSERT_EQ(chown(state.c_str(), c.owner, c.owner), 0);
    }
    std::string error;
    EXPECT_FALSE(platform::PrepareStateDir(state, error)) << c.what;
    EXPECT_NE(error.find(c.mend + state), std::string::npos) << c.what << ": " << error;
  }
  // A private directory of one's own is taken.
  std::string error;
  // A new directory of the user's own passes the same checks.
  EXPECT_TRUE(platform::PrepareStateDir(dir.File("private"), error)) << error;
}

}  // namespace
}  // namespace dv

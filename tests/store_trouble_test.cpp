// The stores when the state directory turns hostile: a damaged or foreign registry.db, a lock
// held elsewhere, a full disk, a store the user may not write, a pipe under a history file's
// name. The program goes on with what it can read, never waits without end, and every write that
// is lost is told, with the first error in the words of whatever refused it.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "support/small_disk.h"
#include "support/store_fixture.h"
#include "support/unprivileged.h"

namespace dv {
namespace {

using test::FileText;
using test::SetDrive;
using test::StoreRig;
using test::TempDir;

constexpr std::size_t kSize = HISTORY_RECORD_SIZE;

void Append(StoreRig& run, int index, const std::string& stamp) {
  std::string record = test::FailureRecord(stamp);
  run.history.AppendFailureRecord(index, kSize, record.data());
}

std::string ReadFirst(StoreRig& run, int index) {
  char buffer[kSize + 1] = {};
  return run.history.ReadFailureRecord(index, kSize, 0, buffer) == kSize ? buffer : "(none)";
}

std::string Hours(StoreRig& run) {
  return run.settings.ReadValue(ConfigKey, "Hours", 255, "1");
}

// SQL on a database file as a user would run it with sqlite3, whatever its tables.
void Sql(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
      << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);
}

// The stores set aside in `dir`, without their journal files.
std::vector<std::string> SetAside(const std::string& dir) {
  std::vector<std::string> names;
  for (const std::string& name : test::DirectoryNames(dir))
    if (name.starts_with(platform::DAMAGED_REGISTRY_PREFIX) && !name.ends_with("-wal") &&
        !name.ends_with("-shm"))
      names.push_back(name);
  return names;
}

TEST(StoreTrouble, ADamagedOrForeignStoreIsSetAsideAndAFreshOneStarted) {
  struct Case {
    const char* what;
    std::function<void(const std::string& dir)> make;
    std::vector<std::string> reasons;  // one of them is the reason told
  };
  const Case cases[] = {
      {"a text file under the name",
       [](const std::string& dir) {
         std::ofstream(dir + "/registry.db") << "this is not a database, it is a note\n";
       },
       {"is not a database (file is not a database)"}},
      {"a damaged page",
       [](const std::string& dir) {
         {
           StoreRig run(dir);
           for (int i = 0; i < 200; ++i)
             run.settings.WriteValue(ConfigKey, "Value" + std::to_string(i), std::string(100, 'x'));
         }
         // Folded into the file first, as a look with sqlite3 does as it ends.
         Sql(dir + "/registry.db", "PRAGMA wal_checkpoint(TRUNCATE)");
         std::fstream file(dir + "/registry.db", std::ios::in | std::ios::out | std::ios::binary);
         file.seekp(4096);  // page 2: the key table
         file << std::string(4096, '\x5a');
       },
       {"failed its integrity check (", "is damaged ("}},
      {"tables of another shape",
       [](const std::string& dir) {
         Sql(dir + "/registry.db",
             "CREATE TABLE reg_key (path TEXT); CREATE TABLE reg_value (key TEXT, value TEXT)");
       },
       {"has tables of another shape ("}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    c.make(dir.path());
    const std::string before = FileText(dir.File("registry.db"));
    StoreRig run(dir.path());
    ASSERT_TRUE(run.registry.IsWritable()) << c.what << ": " << run.told.All();
    std::vector<std::string> told =
        run.told.With("set aside as " + dir.File(platform::DAMAGED_REGISTRY_PREFIX));
    ASSERT_EQ(told.size(), 1u) << c.what << ": " << run.told.All();
    bool reasonTold = false;
    for (const std::string& reason : c.reasons)
      reasonTold = reasonTold || told[0].find(reason) != std::string::npos;
    EXPECT_TRUE(reasonTold) << c.what << ": " << told[0];
    EXPECT_EQ(told[0].rfind(dir.File("registry.db"), 0), 0u) << told[0];
    // The store as it was is kept for whoever wants to look into it.
    std::vector<std::string> aside = SetAside(dir.path());
    ASSERT_EQ(aside.size(), 1u) << c.what;
    EXPECT_EQ(FileText(dir.File(aside[0])), before) << c.what;
    // The fresh store keeps what is written to it, and the next run finds it sound.
    run.settings.WriteValue(ConfigKey, "Hours", "5");
    EXPECT_EQ(Hours(run), "5") << c.what;
    EXPECT_EQ(run.told.lines.size(), 1u) << c.what << ": " << run.told.All();
    StoreRig next(dir.path());
    EXPECT_TRUE(next.told.lines.empty()) << c.what << ": " << next.told.All();
    EXPECT_EQ(Hours(next), "5") << c.what;
  }
}

TEST(StoreTrouble, ALockHeldElsewhereNeitherKeepsTheStoreShutNorDropsAChangeUntold) {
  TempDir dir;
  {
    StoreRig first(dir.path());
    first.settings.WriteValue(ConfigKey, "Hours", "7");
  }
  // Another program (a user's sqlite3 shell) holds the write lock for as long as it likes.
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(dir.File("registry.db").c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  auto start = std::chrono::steady_clock::now();
  StoreRig run(dir.path());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2))
      << "opening a store that has its tables takes no write lock";
  EXPECT_TRUE(run.registry.IsOpen()) << run.told.All();
  EXPECT_EQ(Hours(run), "7");
  EXPECT_TRUE(run.told.lines.empty()) << run.told.All();

  // A change waits its bounded time, and is then told lost, with SQLite's own reason.
  run.settings.WriteValue(ConfigKey, "Hours", "8");
  std::vector<std::string> lost = run.told.With("the setting Hours (\"8\") was not saved: ");
  ASSERT_EQ(lost.size(), 1u) << run.told.All();
  EXPECT_NE(lost[0].find("database is locked"), std::string::npos) << lost[0];

  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  run.settings.WriteValue(ConfigKey, "Hours", "9");
  EXPECT_EQ(Hours(run), "9") << "once the lock is gone, changes are stored again";
  EXPECT_EQ(run.told.lines.size(), 1u) << run.told.All();
}

TEST(StoreTrouble, OnAFullDiskTheStoreIsStillReadAndEveryLostWriteTold) {
  TempDir dir;
  test::SmallDisk disk(dir.File("disk"), 1 << 20);
  if (!disk.problem().empty()) GTEST_SKIP() << disk.problem();
  const std::string state = dir.File("disk/state");
  ASSERT_EQ(::mkdir(state.c_str(), 0700), 0);
  {
    StoreRig first(state);
    first.settings.WriteValue(ConfigKey, "Hours", "7");
    SetDrive(first.drive(0), "OLD DISK", "1", "S0");
    Append(first, 0, "1:00 1/1/26");
    ASSERT_TRUE(first.told.lines.empty()) << first.told.All();
  }
  // A look with sqlite3, which folds the log into the file and removes it and the shared index
  // as it ends: on a full disk, SQLite finds no room to make that index again.
  Sql(state + "/registry.db", "SELECT count(*) FROM reg_key");
  ASSERT_FALSE(std::filesystem::exists(state + "/registry.db-shm"));
  ASSERT_TRUE(disk.Fill());
  const std::vector<std::string> files = test::HistoryFiles(state);

  StoreRig run(state);
  ASSERT_TRUE(run.registry.IsOpen()) << run.told.All();
  EXPECT_FALSE(run.registry.IsWritable());
  ASSERT_FALSE(run.told.lines.empty());
  EXPECT_EQ(run.told.lines[0].rfind(state + "/registry.db", 0), 0u) << run.told.All();
  EXPECT_NE(run.told.lines[0].find("read from a copy"), std::string::npos) << run.told.All();
  EXPECT_EQ(Hours(run), "7") << "the settings are read";
  SetDrive(run.drive(0), "OLD DISK", "1", "S0");
  EXPECT_EQ(ReadFirst(run, 0), "1:00 1/1/26") << "and so is the history";

  // A drive without a history yet: its failure cannot be registered. That is told, and no empty
  // file is left behind for the next run to add another to.
  SetDrive(run.drive(1), "NEW DISK", "1", "S1");
  Append(run, 1, "2:00 2/2/26");
  EXPECT_EQ(run.told
                .With("the failure of drive 1 (NEW DISK) found at 2:00 2/2/26 was not recorded "
                      "in its history: ")
                .size(),
            1u)
      << run.told.All();
  run.settings.WriteValue(ConfigKey, "Hours", "3");
  EXPECT_EQ(run.told.With("the setting Hours (\"3\") was not saved: ").size(), 1u)
      << run.told.All();
  EXPECT_EQ(test::HistoryFiles(state), files);
}

TEST(StoreTrouble, AStoreTheUserMayNotWriteIsReadAndNothingIsLostWithoutAWord) {
  if (::geteuid() != 0) GTEST_SKIP() << "handing a store to another user needs root";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string state = dir.File("state");
  ASSERT_EQ(::mkdir(state.c_str(), 0700), 0);
  {
    StoreRig first(state);  // registry.db is root's, mode 0644
    first.settings.WriteValue(ConfigKey, "Hours", "7");
  }
  ASSERT_EQ(::chown(state.c_str(), test::NOBODY, test::NOBODY), 0);

  std::string report = test::RunAsNobody([&] {
    StoreRig run(state);
    std::ostringstream out;
    out << "readable " << run.registry.IsOpen() << " writable " << run.registry.IsWritable()
        << " hours " << Hours(run) << "\n";
    SetDrive(run.drive(3), "FAILING", "1", "S3");
    Append(run, 3, "9:05 10/23/98");
    run.settings.WriteValue(ConfigKey, "Hours", "2");
    out << "history files " << test::HistoryFiles(state).size() << "\n" << run.told.All();
    return out.str();
  });
  EXPECT_NE(report.find("readable 1 writable 0 hours 7\n"), std::string::npos) << report;
  EXPECT_NE(report.find("history files 0\n"), std::string::npos)
      << report << "no empty history file for a record that was not written";
  EXPECT_NE(report.find(state + "/registry.db is read-only"), std::string::npos) << report;
  EXPECT_NE(report.find("the failure of drive 3 (FAILING) found at 9:05 10/23/98 was not "
                        "recorded in its history: "),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("the setting Hours (\"2\") was not saved: "), std::string::npos) << report;
}

TEST(StoreTrouble, APipeUnderAHistoryFilesNameIsToldAndNeverWaitedOn) {
  TempDir dir;
  std::string file;
  {
    StoreRig first(dir.path());
    SetDrive(first.drive(0), "DISK", "1", "S");
    Append(first, 0, "1:00 1/1/26");
    file = first.settings.ReadValue(first.history.HistoryKeyPath(0), HISTORY_FILE_VALUE, 4096, "");
  }
  ASSERT_EQ(std::remove(file.c_str()), 0);
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);

  // In a child of its own, which is killed if it hangs in an open.
  std::string report = test::RunInChild(
      [&] {
        StoreRig run(dir.path());
        SetDrive(run.drive(0), "DISK", "1", "S");
        char buffer[kSize] = {};
        std::size_t read = run.history.ReadFailureRecord(0, kSize, 0, buffer);
        Append(run, 0, "2:00 2/2/26");
        read += run.history.ReadLastFailureRecord(0, kSize, buffer);
        run.history.EnsureHistoryFiles();
        return "read " + std::to_string(read) + "\n" + run.told.All();
      },
      false, 20000);
  EXPECT_EQ(report.rfind("read 0\n", 0), 0u) << report;
  const std::string notRegular = file + " is not a regular file";
  EXPECT_NE(report.find("the failure history of drive 0 (DISK) cannot be read: " + notRegular),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find("cannot be read"), report.rfind("cannot be read"))
      << report << "an unreadable history is told once per run";
  EXPECT_NE(report.find("the failure of drive 0 (DISK) found at 2:00 2/2/26 was not recorded in "
                        "its history: " +
                        notRegular),
            std::string::npos)
      << report;
  struct stat info {};
  ASSERT_EQ(::lstat(file.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "what lies under the name is left alone";
}

}  // namespace
}  // namespace dv

// The failure history: the per-drive key, the files and their records, and what the store does
// with a registration that cannot be trusted or a file that another copy holds.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/thread_id.h"
#include "support/fixed_clock.h"
#include "support/store_fixture.h"

namespace dv {
namespace {

using test::HistoryFiles;
using test::SetDrive;
using test::StoreRig;
using test::TempDir;

// Two records make the 510-byte file checked below, so each record is 255 bytes.
constexpr std::size_t kSize = HISTORY_RECORD_SIZE;

// A record as the status check writes it: the time stamp, its NUL, then unused bytes.
std::string Record(const std::string& stamp) {
  // After the NUL, every remaining byte is the filler. Reads therefore yield just the stamp, while
  // comparisons of whole file bytes also check the filler.
  return test::FailureRecord(stamp, '\x7f');
}

using test::FileText;

// Pads with spaces up to length; length must be at least text.size(). For example, Padded("1.0",
// 8) is "1.0" followed by five spaces.
std::string Padded(const std::string& text, std::size_t length) {
  return text + std::string(length - text.size(), ' ');
}

// Each test gets its own temporary directory and store, so files and registrations start empty.
class HistoryStoreTest : public ::testing::Test {
 protected:
  TempDir dir;
  StoreRig run{dir.path()};

  std::string KeyOf(int index) { return run.history.HistoryKeyPath(index); }
  // Gives "" when no history file is registered under the drive's key.
  std::string Registered(int index) {
    return run.settings.ReadValue(KeyOf(index), HISTORY_FILE_VALUE, 4096, "");
  }
  void Append(int index, const std::string& stamp) {
    std::string record = Record(stamp);
    run.history.AppendFailureRecord(index, kSize, record.data());
  }
  // The text of record n, or "(none)" when the read returns 0.
  std::string Read(int index, std::size_t n) {
    // One byte beyond the record stays zero, so the text ends even if a record holds no NUL.
    char buffer[kSize + 1] = {};
    std::size_t got = run.history.ReadFailureRecord(index, kSize, n, buffer);
    return got == 0 ? "(none)" : std::string(buffer);
  }
  std::string ReadLast(int index) {
    char buffer[kSize + 1] = {};
    std::size_t got = run.history.ReadLastFailureRecord(index, kSize, buffer);
    return got == 0 ? "(none)" : std::string(buffer);
  }
};

// Model and firmware lose trailing white space and the serial keeps it. A blank text becomes NONE
// for a present ATA drive but stays empty for an ATAPI device. A position that is not present
// gives three empty parts, hence two backslashes in a row.
TEST_F(HistoryStoreTest, KeyIsBuiltFromTheIdentifyTexts) {
  struct Case {
    const char* what;
    std::string model, firmware, serial;
    int present, isAta;
    std::string key;
  };
  const std::string drives = "SOFTWARE\\Halvern\\Diskvigil\\Drives\\";
  const Case cases[] = {
      {"padded model and firmware", Padded("ABC 1234", 40), Padded("1.0", 8), "99", 1, 1,
       drives + "ABC 1234\\1.0\\99"},
      {"present ATA drive with a blank serial", "ABC 1234", "1.0", "", 1, 1,
       drives + "ABC 1234\\1.0\\NONE"},
      {"present ATA drive with no texts at all", "", "", "", 1, 1, drives + "NONE\\NONE\\NONE"},
      {"position not present", "", "", "", 0, 0, drives + "\\\\"},
      {"ATAPI device with a blank serial", "CD 52X", "2.1", "", 1, 0, drives + "CD 52X\\2.1\\"},
      {"full-length fields, each running into the next", std::string(40, 'M'), "12345678",
       std::string(20, 'S'), 1, 1,
       drives + std::string(40, 'M') + "\\12345678\\" + std::string(20, 'S')},
      {"other trailing white space of model and firmware", "MODEL\t \n", "FW \r", "SN", 1, 1,
       drives + "MODEL\\FW\\SN"},
      {"the serial keeps its trailing blanks", "M", "F", Padded("99", 20), 1, 1,
       drives + "M\\F\\" + Padded("99", 20)},
  };
  for (const Case& c : cases) {
    // Position 1 is overwritten case by case, so each key is computed from that case's texts
    // alone.
    SetDrive(run.drive(1), c.model, c.firmware, c.serial, c.present, c.isAta);
    EXPECT_EQ(KeyOf(1), c.key) << c.what;
  }
}

// The file is the records laid end to end with nothing else: two appends give 2 × 255 = 510 bytes.
TEST_F(HistoryStoreTest, TwoFailuresMakeA510ByteFileReadBackInOrder) {
  SetDrive(run.drive(0), Padded("ABC 1234", 40), Padded("1.0", 8), "99");
  Append(0, "9:05 10/23/98");
  Append(0, "9:06 10/23/98");

  std::string file = Registered(0);
  ASSERT_EQ(HistoryFiles(dir.path()).size(), 1u);
  EXPECT_EQ(file, dir.File(HistoryFiles(dir.path())[0]));
  std::string bytes = FileText(file);
  ASSERT_EQ(bytes.size(), 510u);
  EXPECT_EQ(bytes.substr(0, kSize), Record("9:05 10/23/98"));
  EXPECT_EQ(bytes.substr(kSize), Record("9:06 10/23/98"));

  EXPECT_EQ(Read(0, 0), "9:05 10/23/98");
  EXPECT_EQ(Read(0, 1), "9:06 10/23/98");
  // An index equal to the record count, or far beyond it, reads nothing.
  EXPECT_EQ(Read(0, 2), "(none)") << "n equal to the number of records";
  EXPECT_EQ(Read(0, 1000000), "(none)");
  EXPECT_EQ(ReadLast(0), "9:06 10/23/98");
  EXPECT_EQ(Read(1, 0), "(none)") << "a position without a drive has no history";
}

TEST_F(HistoryStoreTest, EnsureGivesEveryPresentAtaDriveAnEmptyFileWithItsOwnLetter) {
  SetDrive(run.drive(0), "DISK A", "1", "A1");
  SetDrive(run.drive(2), "DISK B", "1", "B2");
  SetDrive(run.drive(3), "CDROM", "1", "C3", 1, 0);  // ATAPI: no history file
  run.history.EnsureHistoryFiles();

  // Dropping the first three characters of the file name leaves its digits. Both files share them,
  // since they are made on the same thread.
  std::string digits = HistoryFileName('a', platform::CurrentThreadId()).substr(3);
  EXPECT_EQ(HistoryFiles(dir.path()), (std::vector<std::string>{"Dra" + digits, "Drb" + digits}))
      << "same thread id, so the same digits: the letter tells the two apart";
  EXPECT_EQ(Registered(0), dir.File("Dra" + digits));
  EXPECT_EQ(Registered(2), dir.File("Drb" + digits));
  EXPECT_EQ(Registered(1), "");
  EXPECT_EQ(Registered(3), "");
  EXPECT_EQ(ReadLast(0), "(none)") << "created, never written";
  EXPECT_EQ(Read(0, 0), "(none)");

  // Every position's key exists afterwards, present or not; the empty position's key, with its
  // consecutive backslashes, is the Drives key itself.
  auto keys = test::QueryRegistry(dir.path(),
                                  "SELECT path FROM reg_key WHERE path LIKE "
                                  "'SOFTWARE\\Halvern\\Diskvigil\\Drives%' ORDER BY 1");
  // Every level of each key exists as its own key, and the query returns them in sorted order.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"SOFTWARE\\Halvern\\Diskvigil\\Drives",
                                      "SOFTWARE\\Halvern\\Diskvigil\\Drives\\CDROM",
                                      "SOFTWARE\\Halvern\\Diskvigil\\Drives\\CDROM\\1",
                                      "SOFTWARE\\Halvern\\Diskvigil\\Drives\\CDROM\\1\\C3",
                                      "SOFTWARE\\Halvern\\Diskvigil\\Drives\\DISK A",
                                      "SOFTWARE\\Halvern\\Diskvigil\\Drives\\DISK A\\1",
                                      "SOFTWARE\\Halvern\\Diskvigil\\Drives\\DISK A\\1\\A1",
                                      "SOFTWARE\\Halvern\\Diskvigil\\Drives\\DISK B",
                                      "SOFTWARE\\Halvern\\Diskvigil\\Drives\\DISK B\\1",
                                      "SOFTWARE\\Halvern\\Diskvigil\\Drives\\DISK B\\1\\B2"}));

  // A second start keeps the files it finds.
  Append(2, "1:00 1/1/01");
  // The second call finds the registered files and keeps them: still two files, and the earlier
  // record still reads back.
  run.history.EnsureHistoryFiles();
  EXPECT_EQ(HistoryFiles(dir.path()).size(), 2u);
  EXPECT_EQ(Read(2, 0), "1:00 1/1/01");
}

// The key comes from the drive's texts, not its position. A later store on the same directory
// therefore finds the history at position 2.
TEST_F(HistoryStoreTest, HistoryFollowsTheDriveToAnotherPositionInALaterRun) {
  SetDrive(run.drive(0), "MOVING DISK", "2.0", "M-1");
  Append(0, "8:15 3/2/99");
  {
    StoreRig later(dir.path());
    SetDrive(later.drive(2), "MOVING DISK", "2.0", "M-1");
    char buffer[kSize] = {};
    ASSERT_EQ(later.history.ReadFailureRecord(2, kSize, 0, buffer), kSize);
    EXPECT_STREQ(buffer, "8:15 3/2/99");
    EXPECT_EQ(later.history.ReadFailureRecord(0, kSize, 0, buffer), 0u) << "position 0 is empty";
  }
}

// Reads never register or create a file. Only an append does, and it does so even when the
// registered file has vanished.
TEST_F(HistoryStoreTest, ReadersNeverCreateAFile) {
  SetDrive(run.drive(0), "DISK", "1", "S");
  EXPECT_EQ(Read(0, 0), "(none)");
  EXPECT_EQ(ReadLast(0), "(none)");
  EXPECT_TRUE(HistoryFiles(dir.path()).empty()) << "no file name registered";

  Append(0, "1:01 1/1/01");
  std::string first = Registered(0);
  ASSERT_EQ(std::remove(first.c_str()), 0);
  EXPECT_EQ(ReadLast(0), "(none)");
  EXPECT_TRUE(HistoryFiles(dir.path()).empty()) << "registered file gone";
  EXPECT_EQ(Registered(0), first);

  // The append, by contrast, starts a new file when the registered one no longer exists.
  Append(0, "1:02 1/1/01");
  ASSERT_EQ(HistoryFiles(dir.path()).size(), 1u);
  EXPECT_EQ(Read(0, 0), "1:02 1/1/01");
}

TEST_F(HistoryStoreTest, FileHeldByAnotherCopyIsWaitedForAndNeverReplaced) {
  SetDrive(run.drive(0), "DISK", "1", "S");
  Append(0, "2:00 2/2/02");
  const std::string file = Registered(0);
  run.history.SetLockWait(std::chrono::milliseconds(300));
  {
    // A separate open gives a separate open file description, so this flock conflicts with the
    // store's lock even within one process.
    platform::UniqueFd holder(open(file.c_str(), O_RDWR));
    ASSERT_EQ(flock(holder.get(), LOCK_EX), 0);
    auto start = std::chrono::steady_clock::now();
    Append(0, "2:01 2/2/02");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300))
        << "the append waits before it gives up";
    EXPECT_EQ(run.told
                  .With("the failure of drive 0 (DISK) found at 2:01 2/2/02 was not recorded in "
                        "its history: its history file cannot be locked: another program holds it")
                  .size(),
              1u)
        << "and says so: " << run.told.All();
    EXPECT_EQ(Read(0, 0), "(none)") << "a reader gives up too";
    EXPECT_EQ(Read(0, 0), "(none)");
    // The second failed read adds no second message.
    EXPECT_EQ(run.told.With("the failure history of drive 0 (DISK) cannot be read: ").size(), 1u)
        << "once: " << run.told.All();
  }
  EXPECT_EQ(Registered(0), file) << "the busy file stays registered";
  EXPECT_EQ(HistoryFiles(dir.path()).size(), 1u) << "no replacement file";
  EXPECT_EQ(FileText(file).size(), kSize) << "the busy append was dropped, not torn";
  EXPECT_EQ(ReadLast(0), "2:00 2/2/02") << "earlier records stay reachable";

  // A lock released within the wait lets the append through.
  run.history.SetLockWait(std::chrono::seconds(5));
  platform::UniqueFd holder(open(file.c_str(), O_RDWR));
  ASSERT_EQ(flock(holder.get(), LOCK_EX), 0);
  // The holder releases after 200 ms, well inside the 5 s wait, so the append must wait and then
  // succeed.
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    holder.Reset();
  });
  Append(0, "2:02 2/2/02");
  releaser.join();
  EXPECT_EQ(ReadLast(0), "2:02 2/2/02");
  // One line from the dropped append and one from the reads; the successful append adds none.
  EXPECT_EQ(run.told.lines.size(), 2u) << run.told.All();
}

// Each bad registration is treated as no file at all. The read gives nothing, and the append makes
// a fresh file in the state directory while the outside file stays untouched.
TEST_F(HistoryStoreTest, HostileFileNamesAreNeverWrittenNorRead) {
  TempDir outside;
  const std::string secret = "root:secret-bytes-that-must-stay\n";
  const std::string victim = outside.File("Dra00001");
  { std::ofstream(victim) << secret; }
  ASSERT_EQ(symlink(victim.c_str(), dir.File("Drz99999").c_str()), 0);
  const std::string parentVictim =
      dir.path() + "/../" + std::filesystem::path(outside.path()).filename().string() + "/Dra00001";
  struct Case {
    const char* what;
    std::string fileName;
  };
  const Case cases[] = {
      {"absolute path outside the state directory", victim},
      {"a path with ..", parentVictim},
      {"a path with .. back into the state directory",
       dir.path() + "/../" + std::filesystem::path(dir.path()).filename().string() + "/Drq12345"},
      {"the registry store itself", dir.File("registry.db")},
      {"a relative name", "Dra00001"},
      {"a name that is not a history file's", dir.File("Dr_12345")},
      {"a subdirectory of the state directory", dir.File("sub/Dra12345")},
  };
  // Files of the state directory with the base names above: a registration that merely ends in
  // one of them still names no file of ours.
  for (const char* decoy : {"Dra00001", "Drq12345"})
    std::ofstream(dir.File(decoy), std::ios::binary) << Record("decoy");
  SetDrive(run.drive(0), "DISK", "1", "S");
  const std::string key = KeyOf(0);
  for (const Case& c : cases) {
    run.settings.WriteValue(key, HISTORY_FILE_VALUE, c.fileName);
    EXPECT_EQ(ReadLast(0), "(none)") << c.what;
    Append(0, "3:33 3/3/03");
    EXPECT_EQ(FileText(victim), secret) << c.what;
    std::string replacement = Registered(0);
    EXPECT_NE(replacement, c.fileName) << c.what << ": counts as no file registered";
    EXPECT_EQ(std::filesystem::path(replacement).parent_path(), dir.path()) << c.what;
    EXPECT_EQ(Read(0, 0), "3:33 3/3/03") << c.what;
    // Removing the replacement means the next case starts with only its own bad registration.
    std::remove(replacement.c_str());
  }
  // Writing these names must leave the registry database intact.
  EXPECT_EQ(test::QueryRegistry(dir.path(), "PRAGMA integrity_check"),
            std::vector<std::string>{"ok"});

  // A history-file name that is a link out of the state directory: never followed, and, since
  // something exists under that name, not replaced either.
  run.settings.WriteValue(key, HISTORY_FILE_VALUE, dir.File("Drz99999"));
  // The name is a link, so it is neither followed nor replaced by a new file, and the record is
  // dropped.
  Append(0, "4:44 4/4/04");
  EXPECT_EQ(ReadLast(0), "(none)");
  EXPECT_EQ(FileText(victim), secret);
  EXPECT_EQ(Registered(0), dir.File("Drz99999"));
}

TEST_F(HistoryStoreTest, NoFileIsMadeWhenAll26NamesAreTaken) {
  // Every letter's name for this thread's digits exists already, so no name is free.
  for (char letter = 'a'; letter <= 'z'; ++letter)
    std::ofstream(dir.File(HistoryFileName(letter, platform::CurrentThreadId())));
  SetDrive(run.drive(0), "DISK", "1", "S");
  run.history.EnsureHistoryFiles();
  Append(0, "5:55 5/5/05");
  EXPECT_EQ(Registered(0), "");
  EXPECT_EQ(HistoryFiles(dir.path()).size(), 26u);
  for (const std::string& name : HistoryFiles(dir.path()))
    EXPECT_EQ(FileText(dir.File(name)), "") << name << " was taken over";
  EXPECT_EQ(
      run.told.With("drive 0 (DISK) has no history file: no history file name is free").size(), 1u)
      << run.told.All();
  EXPECT_EQ(
      run.told.With("the failure of drive 0 (DISK) found at 5:55 5/5/05 was not recorded").size(),
      1u)
      << run.told.All();
}

// The 100 stray bytes are less than a record, so reads ignore them. The next append then writes at
// offset 255, leaving exactly two records.
TEST_F(HistoryStoreTest, TornTailIsNoRecordAndTheNextAppendReplacesIt) {
  SetDrive(run.drive(0), "DISK", "1", "S");
  Append(0, "6:00 6/6/06");
  const std::string file = Registered(0);
  { std::ofstream(file, std::ios::app | std::ios::binary) << std::string(100, 'x'); }
  EXPECT_EQ(ReadLast(0), "6:00 6/6/06");
  EXPECT_EQ(Read(0, 1), "(none)");

  Append(0, "6:01 6/6/06");
  EXPECT_EQ(FileText(file).size(), 2 * kSize);
  EXPECT_EQ(Read(0, 1), "6:01 6/6/06");
  EXPECT_EQ(ReadLast(0), "6:01 6/6/06");
}

// The child's file-size limit lets 100 bytes of the third record out and then fails the write. The
// store must truncate back to the two whole records.
TEST_F(HistoryStoreTest, FailedWriteIsCutBackToTheWholeRecords) {
  SetDrive(run.drive(0), "DISK", "1", "S");
  Append(0, "7:00 7/7/07");
  Append(0, "7:01 7/7/07");
  const std::string file = Registered(0);
  // A file-size limit 100 bytes past the end: the first part of the record goes out, the rest
  // fails, as on a full disk.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Ignoring SIGXFSZ makes the over-limit write return an error instead of killing the child.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{2 * kSize + 100, 2 * kSize + 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    StoreRig writer(dir.path());
    SetDrive(writer.drive(0), "DISK", "1", "S");
    std::string record = Record("7:02 7/7/07");
    writer.history.AppendFailureRecord(0, kSize, record.data());
    // _exit ends the child without returning into the test run it inherited.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Confirms the child got to _exit(0) rather than being killed.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer process failed";
  EXPECT_EQ(FileText(file).size(), 2 * kSize);
  EXPECT_EQ(ReadLast(0), "7:01 7/7/07");
}

TEST(HistoryOfProbedDrives, FailureFoundAtStartUpLandsInTheDrivesOwnHistory) {
  TempDir dir;
  StoreRig run(dir.path(), R"({"drives": [{"index": 0,
      "identify": {"model": "ABC 1234", "serial": "99", "firmware": "1.0",
                   "cylinders": 1024, "heads": 16, "sectorsPerTrack": 63},
      "smart": {"status": ["exceeded"]}}]})");
  test::FixedClock clock;  // 9:05 on 23 October 1998
  CDriveTable& table = run.rig.table;
  table.osVersion = {};
  table.clock = &clock;
  table.hooks.appendFailureRecord = [&](int index, int size, const char* bytes) {
    run.history.AppendFailureRecord(index, size, bytes);
  };
  // Probing meets the "exceeded" status, so the failure is appended through the hook before any
  // history file exists.
  table.ProbeDrives();
  ASSERT_EQ(table.driveFailed[0], 1);
  run.history.EnsureHistoryFiles();  // the monitor's start-up, which keeps the file it finds

  // The comparison checks only that the key starts with this path.
  EXPECT_EQ(run.history.HistoryKeyPath(0).rfind(
                "SOFTWARE\\Halvern\\Diskvigil\\Drives\\ABC 1234\\1.0\\99", 0),
            0u)
      << run.history.HistoryKeyPath(0);
  EXPECT_EQ(HistoryFiles(dir.path()).size(), 1u);
  char buffer[kSize] = {};
  ASSERT_EQ(run.history.ReadLastFailureRecord(0, kSize, buffer), kSize);
  EXPECT_STREQ(buffer, "9:05 10/23/98");
  EXPECT_EQ(run.history.ReadFailureRecord(0, kSize, 1, buffer), 0u);
}

}  // namespace
}  // namespace dv

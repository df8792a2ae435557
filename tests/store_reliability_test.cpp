// The stores under real concurrency: running copies of the program appending to one history or
// writing settings at the same moment, and appends killed at arbitrary points.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "settings/settings.h"
#include "support/store_fixture.h"

namespace dv {
namespace {

using test::SetDrive;
using test::StoreRig;
using test::TempDir;

constexpr std::size_t kSize = HISTORY_RECORD_SIZE;
constexpr char kPad = '\x5a';

// Processes started together: each waits until all are forked, then runs its body in a fresh
// set of stores (nothing opened before the fork is used in a child).
class ProcessGroup {
 public:
  ProcessGroup() { EXPECT_EQ(pipe(gate_), 0); }
  ~ProcessGroup() {
    for (pid_t pid : pids_) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
  }
  pid_t Start(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
      close(gate_[1]);
      char byte;
      while (read(gate_[0], &byte, 1) < 0 && errno == EINTR) {
      }
      _exit(body());
    }
    pids_.push_back(pid);
    return pid;
  }
  void Release() { close(gate_[1]); }
  // The exit codes of every process, in start order; -1 for one that did not exit normally.
  std::vector<int> Wait() {
    std::vector<int> codes;
    for (pid_t pid : pids_) {
      int status = 0;
      waitpid(pid, &status, 0);
      codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    pids_.clear();
    return codes;
  }

 private:
  int gate_[2] = {-1, -1};
  std::vector<pid_t> pids_;
};

std::string Record(const std::string& text) {
  return test::FailureRecord(text, kPad);
}

void SetSharedDrive(StoreRig& run, int index) {
  SetDrive(run.drive(index), "SHARED", "1", "S1");
}

// The history file of the shared drive, split into whole records, and the length of any tail.
struct HistoryContent {
  std::vector<std::string> records;
  std::size_t tail = 0;
};

HistoryContent ReadHistory(const std::string& stateDir) {
  StoreRig reader(stateDir);
  SetSharedDrive(reader, 0);
  std::string file =
      reader.settings.ReadValue(reader.history.HistoryKeyPath(0), HISTORY_FILE_VALUE, 4096, "");
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string all = bytes.str();
  HistoryContent content;
  for (std::size_t at = 0; at + kSize <= all.size(); at += kSize)
    content.records.push_back(all.substr(at, kSize));
  content.tail = all.size() % kSize;
  return content;
}

// The text of a record that is whole and undamaged (its text, NUL, then only padding).
std::optional<std::string> IntactText(const std::string& record) {
  std::size_t nul = record.find('\0');
  if (nul == std::string::npos || nul == 0) return std::nullopt;
  for (std::size_t i = nul + 1; i < record.size(); ++i)
    if (record[i] != kPad) return std::nullopt;
  return record.substr(0, nul);
}

TEST(StoreReliability, TwoProcessesAppendingAtOnceKeepEveryRecordWhole) {
  TempDir dir;
  constexpr int kPerWriter = 2000;
  ProcessGroup group;
  for (int writer = 0; writer < 2; ++writer) {
    group.Start([&, writer] {
      StoreRig run(dir.path());
      SetSharedDrive(run, writer == 0 ? 0 : 2);  // one drive, seen at two positions
      for (int i = 0; i < kPerWriter; ++i) {
        std::string record = Record("w" + std::to_string(writer) + " " + std::to_string(i));
        run.history.AppendFailureRecord(writer == 0 ? 0 : 2, kSize, record.data());
      }
      return 0;
    });
  }
  group.Release();
  ASSERT_EQ(group.Wait(), (std::vector<int>{0, 0}));

  HistoryContent content = ReadHistory(dir.path());
  EXPECT_EQ(content.records.size(), 2u * kPerWriter);
  EXPECT_EQ(content.tail, 0u);
  EXPECT_EQ(test::HistoryFiles(dir.path()).size(), 1u) << "both copies share one file";
  int next[2] = {0, 0};
  for (std::size_t k = 0; k < content.records.size(); ++k) {
    std::optional<std::string> text = IntactText(content.records[k]);
    ASSERT_TRUE(text) << "record " << k << " is torn or mixed";
    int writer = (*text)[1] - '0';
    ASSERT_TRUE(writer == 0 || writer == 1) << *text;
    ASSERT_EQ(*text, "w" + std::to_string(writer) + " " + std::to_string(next[writer]))
        << "record " << k << ": a writer's records are all there, in its order";
    ++next[writer];
  }
}

TEST(StoreReliability, AppendsKilledAtAnyPointLeaveEveryCompletedRecordIntact) {
  TempDir dir;
  std::mt19937 random(20261212);  // fixed: a failure can be replayed
  constexpr int kRounds = 25;
  std::map<int, int> confirmed;  // round → records the appender reported complete
  for (int round = 0; round < kRounds; ++round) {
    int reports[2];
    ASSERT_EQ(pipe(reports), 0);
    ProcessGroup group;
    pid_t pid = group.Start([&] {
      close(reports[0]);
      StoreRig run(dir.path());
      SetSharedDrive(run, 0);
      for (int32_t i = 0;; ++i) {
        std::string record = Record("r" + std::to_string(round) + " " + std::to_string(i));
        run.history.AppendFailureRecord(0, kSize, record.data());
        if (write(reports[1], &i, sizeof i) != sizeof i) return 1;
      }
    });
    close(reports[1]);
    group.Release();
    const int wanted = std::uniform_int_distribution<int>(1, 40)(random);
    int32_t last = -1;
    while (last + 1 < wanted && read(reports[0], &last, sizeof last) == sizeof last) {
    }
    usleep(std::uniform_int_distribution<int>(0, 400)(random));
    kill(pid, SIGKILL);
    group.Wait();
    while (read(reports[0], &last, sizeof last) == sizeof last) {
    }
    close(reports[0]);
    confirmed[round] = last + 1;

    // After every kill: each whole record is intact; a tail shorter than a record (the kill
    // landed inside a write) is no record, and the next append replaces it.
    HistoryContent content = ReadHistory(dir.path());
    for (const std::string& record : content.records)
      ASSERT_TRUE(IntactText(record)) << "after round " << round;
  }

  // One more append, unkilled, as the next run of the program would make.
  StoreRig run(dir.path());
  SetSharedDrive(run, 0);
  std::string last = Record("final");
  run.history.AppendFailureRecord(0, kSize, last.data());

  HistoryContent content = ReadHistory(dir.path());
  EXPECT_EQ(content.tail, 0u) << "the file is a multiple of 255 bytes";
  std::map<int, int> found;  // round → next expected number
  for (std::size_t k = 0; k + 1 < content.records.size(); ++k) {
    std::optional<std::string> text = IntactText(content.records[k]);
    ASSERT_TRUE(text) << "record " << k;
    int round = 0, number = 0;
    ASSERT_EQ(std::sscanf(text->c_str(), "r%d %d", &round, &number), 2) << *text;
    ASSERT_EQ(number, found[round]) << "record " << k << ": no gap, no repeat in round " << round;
    ++found[round];
  }
  ASSERT_FALSE(content.records.empty());
  EXPECT_EQ(IntactText(content.records.back()), "final");
  for (const auto& [round, count] : confirmed)
    EXPECT_GE(found[round], count) << "round " << round << " lost a completed record";
}

TEST(StoreReliability, TwoProcessesWritingSettingsAtOnceKeepTheStoreSound) {
  TempDir dir;  // no registry.db yet: both copies also create it at once
  constexpr int kWrites = 200;
  const std::string_view names[2] = {"Hours", "Minutes"};
  ProcessGroup group;
  for (int writer = 0; writer < 2; ++writer) {
    group.Start([&, writer] {
      platform::RegistryStore registry(dir.path());
      if (!registry.IsOpen()) return 2;
      SettingsStore settings(registry);
      for (int i = 1; i <= kWrites; ++i) {
        WriteSettingNumber(settings, names[writer], i);
        WriteSettingNumber(settings, "NotifyTime", writer * 1000 + i);
        if (ReadSettingNumber(settings, names[writer], "-1") != i) return 3;
      }
      return 0;
    });
  }
  group.Release();
  ASSERT_EQ(group.Wait(), (std::vector<int>{0, 0})) << "2: store not opened, 3: a write was lost";

  EXPECT_EQ(test::QueryRegistry(dir.path(), "PRAGMA integrity_check"),
            std::vector<std::string>{"ok"});
  platform::RegistryStore registry(dir.path());
  SettingsStore settings(registry);
  Settings loaded = LoadSettings(settings, 80);
  EXPECT_EQ(loaded.Hours, kWrites);
  EXPECT_EQ(loaded.Minutes, kWrites);
  int32_t shared = ReadSettingNumber(settings, "NotifyTime", "-1");
  EXPECT_TRUE(shared == kWrites || shared == 1000 + kWrites) << shared;
  EXPECT_EQ(test::QueryRegistry(dir.path(), "SELECT count(*) FROM reg_key"),
            std::vector<std::string>{"4"});
}

}  // namespace
}  // namespace dv

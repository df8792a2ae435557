// One monitor per state directory: the lock is held while its holder lives, by nobody else, and
// is free again however the holder ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include "platform/instance_lock.h"
#include "support/sim_fixture.h"

// Declared here so posix_spawn below can pass this process's environment on to the spawned
// program.
extern char** environ;

namespace dv {
namespace {

using Outcome = platform::InstanceLock::Outcome;

TEST(InstanceLock, HeldByOneHolderAtATime) {
  test::TempDir dir;
  {
    platform::InstanceLock first = platform::InstanceLock::Acquire(dir.path());
    ASSERT_EQ(first.outcome(), Outcome::Acquired) << first.error();
    // A second Acquire in the same process, while the first is held, must not succeed either.
    EXPECT_EQ(platform::InstanceLock::Acquire(dir.path()).outcome(), Outcome::HeldByAnother);
    test::TempDir other;
    EXPECT_EQ(platform::InstanceLock::Acquire(other.path()).outcome(), Outcome::Acquired)
        << "another state directory has a monitor of its own";
  }
  EXPECT_EQ(platform::InstanceLock::Acquire(dir.path()).outcome(), Outcome::Acquired);

  struct stat info {};
  ASSERT_EQ(stat(dir.File(platform::INSTANCE_LOCK_FILE_NAME).c_str(), &info), 0);
  // Only the permission bits are compared: the lock file must be readable and writable by its
  // owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(InstanceLock, FreeAgainWhenTheHolderIsKilled) {
  test::TempDir dir;
  // The child reports through the pipe only after its Acquire has returned, so the parent checks
  // the lock only while the child holds it.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    platform::InstanceLock lock = platform::InstanceLock::Acquire(dir.path());
    char held = lock.outcome() == Outcome::Acquired ? 'y' : 'n';
    (void)!write(ready[1], &held, 1);
    // The child waits here until it is killed, so no destructor runs and only the end of the
    // process can free the lock.
    pause();
    _exit(0);
  }
  // With the parent's write end closed, the read returns 0 instead of blocking if the child ends
  // without writing.
  close(ready[1]);
  char held = 0;
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  close(ready[0]);
  EXPECT_EQ(held, 'y');
  EXPECT_EQ(platform::InstanceLock::Acquire(dir.path()).outcome(), Outcome::HeldByAnother);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(platform::InstanceLock::Acquire(dir.path()).outcome(), Outcome::Acquired);
}

TEST(InstanceLock, NotInheritedByProgramsTheMonitorStarts) {
  test::TempDir dir;
  // Held in an optional so the lock can be released with reset while the spawned program still
  // runs.
  std::optional<platform::InstanceLock> lock = platform::InstanceLock::Acquire(dir.path());
  ASSERT_EQ(lock->outcome(), Outcome::Acquired);
  // A program that outlives the monitor, as a browser opened on a web address does.
  pid_t child = 0;
  const char* argv[] = {"/bin/sleep", "30", nullptr};
  ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  lock.reset();
  // Succeeds only if the spawned sleep did not inherit the hold on the lock.
  EXPECT_EQ(platform::InstanceLock::Acquire(dir.path()).outcome(), Outcome::Acquired);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

TEST(InstanceLock, FailsWithAReasonWhereNoLockFileCanBeMade) {
  test::TempDir dir;
  // The state directory named here does not exist, so the lock file cannot be created.
  platform::InstanceLock lock = platform::InstanceLock::Acquire(dir.File("missing"));
  EXPECT_EQ(lock.outcome(), Outcome::Failed);
  // The reason must name the path that failed.
  EXPECT_NE(lock.error().find(dir.File("missing")), std::string::npos) << lock.error();
}

}  // namespace
}  // namespace dv

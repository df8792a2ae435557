/*
 * Runs test work in a forked child, optionally with the NOBODY uid and gid, and brings its string
 * answer back through a pipe. The parent reads until end of file or a time limit, and turns a
 * failed, killed or non-zero child into a message starting with "child:". PrivilegedHelperCopy
 * makes a copy of the helper at DV_ATA_HELPER_PATH that carries file capabilities.
 */
#include "support/unprivileged.h"

#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>

#include "support/run_process.h"

namespace dv::test {

std::string RunAsNobody(const std::function<std::string()>& work) {
  return RunInChild(work, true, -1);
}

std::string RunInChild(const std::function<std::string()>& work, bool asNobody, int timeoutMs) {
  int channel[2];
  if (::pipe(channel) != 0) return "child: no pipe";
  pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    // Groups and gid are dropped before the uid, since once the uid is NOBODY the child may no
    // longer change them; exit code 2 marks a failed drop.
    if (asNobody &&
        (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0))
      ::_exit(2);
    std::string answer = work();
    ssize_t written = ::write(channel[1], answer.data(), answer.size());
    ::_exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 3);
  }
  ::close(channel[1]);
  if (child < 0) {
    ::close(channel[0]);
    return "child: fork failed";
  }
  std::string answer;
  char buffer[4096];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool killed = false;
  for (;;) {
    int wait = -1;
    if (timeoutMs >= 0)
      wait = static_cast<int>(std::max<long long>(
          0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                   std::chrono::steady_clock::now())
                 .count()));
    pollfd ready{channel[0], POLLIN, 0};
    int polled = ::poll(&ready, 1, wait);
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) {
      ::kill(child, SIGKILL);
      killed = true;
      break;
    }
    ssize_t got = ::read(channel[0], buffer, sizeof buffer);
    // 0 means every write end is closed, normally because the child exited; a read error ends the
    // loop too.
    if (got <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (killed) return "child: still running after " + std::to_string(timeoutMs) + " ms";
  // status is the raw wait status, not the exit code, so an _exit(2) shows up as 512 on Linux.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "child: ended with status " + std::to_string(status);
  return answer;
}

std::optional<std::string> PrivilegedHelperCopy(const TempDir& dir, std::string& problem) {
  if (::geteuid() != 0) {
    problem = "setting a file capability needs root";
    return std::nullopt;
  }
  std::string copy = dir.File("diskvigil-ata");
  std::error_code error;
  std::filesystem::copy_file(DV_ATA_HELPER_PATH, copy, error);
  // mkdtemp makes the directory 0700; it and the copy become 0755 so that an unprivileged user can
  // reach and run the copy.
  if (error || ::chmod(copy.c_str(), 0755) != 0 || ::chmod(dir.path().c_str(), 0755) != 0) {
    problem = "cannot copy the helper: " + error.message();
    return std::nullopt;
  }
  ProcessResult set =
      RunProcess({"/sbin/setcap", "cap_sys_rawio,cap_sys_admin,cap_dac_read_search=p", copy});
  if (set.exitCode != 0) {
    problem = "setcap failed (a filesystem without extended attributes?): " + set.err;
    return std::nullopt;
  }
  return copy;
}

}  // namespace dv::test

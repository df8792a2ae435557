/*
 * Starts a program in the background with an edited environment and its output in a file, and lets
 * a test poll, wait for or kill it. Every array that execve needs is built before the fork, so the
 * child only opens, duplicates and executes. Running, WaitForExit and Kill share pid_, reaped_ and
 * status_: the first call that collects the child sets reaped_, and later calls never wait on it
 * again.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

extern char** environ;

namespace dv::test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& outputFile,
                           const std::vector<std::string>& environment,
                           const std::vector<std::string>& unset) {
  // Everything is prepared before the fork: the child of a process with threads may only call
  // what is safe in a signal handler until it executes the program.
  std::vector<std::string> entries;
  // Drops an inherited entry whose name is in `unset` or is set again by `environment`: PATH=/bin
  // and HOME=/root, with environment {"HOME=/tmp"} and unset {"PATH"}, leave just HOME=/tmp once
  // the additions are appended.
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    std::string name = text.substr(0, text.find('='));
    bool dropped = false;
    for (const std::string& gone : unset) dropped = dropped || name == gone;
    for (const std::string& added : environment)
      dropped = dropped || added.substr(0, added.find('=')) == name;
    if (!dropped) entries.push_back(text);
  }
  entries.insert(entries.end(), environment.begin(), environment.end());
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_ = fork();
  // The parent returns here, and so does a failed fork; its pid_ of -1 makes Running false from
  // then on.
  if (pid_ != 0) return;
  int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (out >= 0) {
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
  }
  execve(args[0], args.data(), envp.data());
  // Reached only when execve fails; the test then sees exit code 127.
  _exit(127);
}

ChildProcess::~ChildProcess() {
  Kill();
}

bool ChildProcess::Running() {
  if (pid_ <= 0 || reaped_) return false;
  if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

std::optional<int> ChildProcess::WaitForExit(int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Running()) {
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (reaped_ && WIFEXITED(status_)) return WEXITSTATUS(status_);
  return std::nullopt;
}

void ChildProcess::Kill() {
  if (!Running()) return;
  kill(pid_, SIGKILL);
  // Blocks until the killed child is collected, so no zombie is left behind.
  waitpid(pid_, &status_, 0);
  reaped_ = true;
}

}  // namespace dv::test

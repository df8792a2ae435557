// A program started in the background for a test that watches it run: whether it is still
// running, its exit code within a time limit, and an end by SIGKILL as a crash would bring.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace dv::test {

class ChildProcess {
 public:
  // Starts `argv` with `environment` (NAME=VALUE entries) added to this process's own;
  // `unset` names variables it must not see. Its output goes to `outputFile` (both streams).
  ChildProcess(const std::vector<std::string>& argv, const std::string& outputFile,
               const std::vector<std::string>& environment = {},
               const std::vector<std::string>& unset = {});
  ~ChildProcess();  // kills it if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Running();
  // The exit code once it has exited within `timeoutMs`; nothing if it is still running then
  // (it keeps running) or ended by a signal.
  std::optional<int> WaitForExit(int timeoutMs);
  void Kill();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

}  // namespace dv::test

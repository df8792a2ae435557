// Runs a program to completion and collects what it printed and its exit code.
#pragma once

#include <string>
#include <vector>

namespace dv::test {

struct ProcessResult {
  int exitCode = -1;      // -1 when it did not exit normally
  bool timedOut = false;  // killed for running past its time limit
  std::string out;
  std::string err;
};

// `input` is what the program finds on its standard input (nothing: an immediate end of file).
// A program still running after `timeoutMs` (negative: no limit) is killed, so that a test of
// something that must not hang fails instead of hanging itself.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input = {},
                         int timeoutMs = -1);

}  // namespace dv::test

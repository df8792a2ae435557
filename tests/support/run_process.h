// Runs a program to completion and collects what it printed and its exit code.
#pragma once

#include <string>
#include <vector>

namespace dv::test {

struct ProcessResult {
  int exitCode = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

// `input` is what the program finds on its standard input (nothing: an immediate end of file).
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input = {});

}  // namespace dv::test

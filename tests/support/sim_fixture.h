// Helpers for tests on the simulated bay: a bay from inline JSON, and a drive table on it.
#pragma once

#include <memory>
#include <string>

#include "engine/drive_table.h"
#include "platform/sim/sim_platform.h"

namespace dv::test {

// Parses bay text; fails the current test (and returns an empty bay) when it is refused.
sim::SimBay BayFromJson(const std::string& text);

// A simulated platform and a drive table on it, with the platform id already taken over as the
// start-up probe does.
struct SimRig {
  explicit SimRig(const std::string& bayJson);
  sim::SimPlatform platform;
  CDriveTable table;
};

// A temporary directory removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace dv::test

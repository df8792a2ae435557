/*
 * Builds the shared test rigs: a bay parsed from JSON, a simulated platform with a drive table,
 * and a temporary directory that removes itself.
 */
#include "support/sim_fixture.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <filesystem>

namespace dv::test {

sim::SimBay BayFromJson(const std::string& text) {
  sim::SimBayLoad load = sim::ParseSimBay(text, "inline.json");
  EXPECT_TRUE(load.bay.has_value()) << load.error;
  return load.bay ? *load.bay : sim::SimBay{};
}

// platform is declared before table, so it is built first and can be handed to it.
SimRig::SimRig(const std::string& bayJson) : platform(BayFromJson(bayJson)), table(platform) {
  table.osVersion.dwPlatformId = static_cast<uint32_t>(platform.PlatformId());
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dvtest.XXXXXX").string();
  // mkdtemp rewrites the XXXXXX inside `pattern` itself, which is why path_ is taken from pattern.
  char* made = mkdtemp(pattern.data());
  EXPECT_NE(made, nullptr);
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace dv::test

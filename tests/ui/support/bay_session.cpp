/*
 * Builds the JSON of a simulated bay from named drive kinds and opens an engine session on it in a
 * temporary state directory. BayDrive gives one drive's object and Bay joins them into a drives
 * array. BaySession and OpenBay write that text to bay.json, open the session in simulate mode and
 * run the start-up probe; BaySession also writes an optional distributor file and creates the
 * history files.
 */
#include "support/bay_session.h"

#include <gtest/gtest.h>

#include <fstream>

namespace dv::test {

// Every kind but "empty" shares the identify block, e.g. BayDrive(1, "healthy") gives {"index": 1,
// "identify": {"model": "MODEL 1", "serial": "SN1", "cylinders": 100}, "smart": {}}.
std::string BayDrive(int index, const std::string& kind) {
  std::string drive = R"({"index": )" + std::to_string(index) +
                      R"(, "identify": {"model": "MODEL )" + std::to_string(index) +
                      R"(", "serial": "SN)" + std::to_string(index) + R"(", "cylinders": 100})";
  if (kind == "healthy") return drive + R"(, "smart": {}})";
  if (kind == "failed") return drive + R"(, "smart": {"status": ["exceeded"]}})";
  if (kind == "fails-later")
    return drive + R"(, "smart": {"status": ["good", "good", "exceeded"]}})";
  if (kind == "advisory")
    return drive + R"(, "smart": {"status": ["fails"], "attributes": [{"id": 5, "flags": 0,
                      "value": 30, "worst": 30, "raw": 0, "threshold": 36}]}})";
  if (kind == "nonsmart") return drive + "}";
  // An empty position has no identify block, only the flag that makes identification fail.
  if (kind == "empty")
    return R"({"index": )" + std::to_string(index) + R"(, "identifyFails": true})";
  // An unknown kind fails the test but still returns a well-formed drive, so the bay text stays
  // parseable.
  ADD_FAILURE() << "no such drive kind: " << kind;
  return drive + "}";
}

std::string Bay(std::initializer_list<std::string> drives) {
  std::string text = R"({"drives": [)";
  // The separator starts empty, so no comma precedes the first drive.
  const char* separator = "";
  for (const std::string& drive : drives) {
    text += separator + drive;
    separator = ", ";
  }
  return text + "]}";
}

BaySession::BaySession(const std::string& bayJson, const std::string& distributorText) {
  std::ofstream(dir.File("bay.json")) << bayJson;
  if (!distributorText.empty()) {
    distributorPath = dir.File("diskvigil.cfg");
    std::ofstream(distributorPath) << distributorText;
  }
  CommandLine options;
  options.simulate = dir.File("bay.json");
  options.stateDir = dir.File("state");
  std::string error;
  session = EngineSession::Open(options, {}, error);
  // On failure the session stays null and the test is marked failed.
  if (!session) {
    ADD_FAILURE() << error;
    return;
  }
  session->RunStartupProbe(nullptr);
  session->history().EnsureHistoryFiles();
}

std::unique_ptr<EngineSession> OpenBay(const TempDir& dir, const std::string& bayJson) {
  std::ofstream(dir.File("bay.json")) << bayJson;
  CommandLine options;
  options.simulate = dir.File("bay.json");
  options.stateDir = dir.File("state");
  std::string error;
  std::unique_ptr<EngineSession> session = EngineSession::Open(options, {}, error);
  EXPECT_TRUE(session) << error;
  if (session) session->RunStartupProbe(nullptr);
  return session;
}

}  // namespace dv::test

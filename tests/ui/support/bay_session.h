// A monitor's engine session on a small simulated bay, for the tests of the windows: the drive
// table after the start-up probe (failures it found are recorded) and the history files in a
// temporary state directory.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "monitor/engine_session.h"
#include "support/sim_fixture.h"

namespace dv::test {

// One drive of a bay: "healthy", "failed" (fails its start-up check), "nonsmart" (answers no
// S.M.A.R.T. request), "fails-later" (good through the start-up, which asks twice; a failure
// on the next check) or
// "advisory" (no verdict of its own, an advisory attribute below its threshold), or "empty" (a
// position that opens but holds no drive).
std::string BayDrive(int index, const std::string& kind);
std::string Bay(std::initializer_list<std::string> drives);

struct BaySession {
  explicit BaySession(const std::string& bayJson, const std::string& distributorText = {});
  CDriveTable& table() { return session->table(); }
  HistoryStore& history() { return session->history(); }
  // Where the distributor file was written; empty without one.
  std::string distributorPath;

  TempDir dir;
  std::unique_ptr<EngineSession> session;
};

// A run of the program on `bayJson` in `dir`, as far as the start-up probe. Opening it again on
// the same directory is a restart: the settings and histories stay.
std::unique_ptr<EngineSession> OpenBay(const TempDir& dir, const std::string& bayJson);

}  // namespace dv::test

// Everything a run of the monitor or the probe stands on, put together in the order the start-up
// needs it: the device backend (real drives or a simulated bay), the state directory with its
// registry store and history files, the settings store and the drive table wired to the history.
// Nothing about the state directory stops a run: what cannot be read or saved there is told
// through saveTrouble(), and the drives are watched all the same.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/drive_table.h"
#include "history/history_store.h"
#include "monitor/command_line.h"
#include "platform/device_platform.h"
#include "platform/registry_store.h"
#include "platform/save_trouble.h"
#include "settings/settings_store.h"

namespace dv {
namespace sim {
class BayCapture;
}

class EngineSession {
 public:
  // Builds the session for these options. Null, with a message for the user in `error`, when the
  // bay file or the trace file is refused; nothing has been written then. A state directory that
  // cannot be used is no reason: the session then saves nothing, and saveTrouble() says why.
  // `demoBay` is the bay file that --demo stands for.
  static std::unique_ptr<EngineSession> Open(const CommandLine& options, const std::string& demoBay,
                                             std::string& error);

  // The start-up probe. Its message, when it shows one, goes to `show` and is kept.
  void RunStartupProbe(const std::function<void(const std::string&)>& show);

  platform::DevicePlatform& devices() { return *devices_; }
  CDriveTable& table() { return *table_; }
  SettingsStore& settings() { return *settings_; }
  HistoryStore& history() { return *history_; }
  // The state directory, resolved; empty when there is no usable one.
  const std::string& stateDir() const { return stateDir_; }
  // What could not be read or saved in the state directory, told as it happens.
  platform::SaveTrouble& saveTrouble() { return *saveTrouble_; }
  // The start-up message that was shown, if any.
  const std::optional<std::string>& startupMessage() const { return startupMessage_; }
  // The bay file of what the drives and volumes answered, with the volumes on the drives the
  // start-up found them on; only with --capture (nothing otherwise).
  std::optional<std::string> CapturedBay() const;
  // Why the drives could not be reached, one reason per position that failed, joined by "; ";
  // empty when nothing failed or the backend never says why (the simulated bay).
  std::string DeviceTrouble() const;
  // The same reasons one by one, in position order.
  std::vector<std::string> DeviceTroubleReasons() const;

 private:
  EngineSession() = default;

  std::unique_ptr<platform::DevicePlatform> devices_;
  sim::BayCapture* capture_ = nullptr;  // devices_ itself, when it records for --capture
  std::string stateDir_;
  std::unique_ptr<platform::SaveTrouble> saveTrouble_;
  std::unique_ptr<platform::RegistryStore> registry_;
  std::unique_ptr<SettingsStore> settings_;
  std::unique_ptr<CDriveTable> table_;
  std::unique_ptr<HistoryStore> history_;
  std::optional<std::string> startupMessage_;
};

}  // namespace dv

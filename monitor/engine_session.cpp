/*
 * Builds a session in dependency order. First the device backend (real drives, or a simulated bay
 * with an optional trace), optionally wrapped in a capture recorder. Then the state directory, the
 * registry, settings, drive table and history, with the table's failure records routed into the
 * history. The start-up probe installs a message hook only while it runs. The trouble queries stay
 * empty for backends that do not explain their faults.
 */
#include "monitor/engine_session.h"

#include <map>

#include "monitor/device_trouble.h"

#include "platform/linux/ata_helper_path.h"
#include "platform/linux/linux_platform.h"
#include "platform/sim/bay_capture.h"
#include "platform/sim/sim_platform.h"
#include "platform/state_dir.h"

namespace dv {
namespace {

std::unique_ptr<platform::DevicePlatform> OpenSimulatedBay(const std::string& file,
                                                           const std::string& trace,
                                                           std::string& error) {
  // A bay that fails to load returns before any trace file is set up, with the loader's message
  // passed on as the error.
  sim::SimBayLoad load = sim::LoadSimBay(file);
  if (!load.bay) {
    error = load.error;
    return nullptr;
  }
  auto bay = std::make_unique<sim::SimPlatform>(std::move(*load.bay));
  // A trace is set only when one was asked for; if it cannot be written, the whole bay is dropped
  // and the session fails.
  if (!trace.empty() && !bay->SetTraceFile(trace)) {
    error = trace + ": the trace file cannot be written";
    return nullptr;
  }
  return bay;
}

// The machine's own disks, or the devices named (links resolved, an NVMe namespace taken as its
// controller). A user without the privilege to reach the drives is served through the
// privileged helper.
std::unique_ptr<platform::DevicePlatform> OpenRealDrives(const std::vector<std::string>& drives) {
  // An empty --drives list means the machine's default drive list.
  return std::make_unique<linuxdev::LinuxPlatform>(
      drives.empty() ? linuxdev::DefaultDriveList() : linuxdev::ResolveDriveList(drives),
      linuxdev::SystemPaths{}, linuxdev::DefaultAtaHelper());
}

}  // namespace

std::unique_ptr<EngineSession> EngineSession::Open(const CommandLine& options,
                                                   const std::string& demoBay, std::string& error) {
  std::unique_ptr<EngineSession> session(new EngineSession);
  // --demo wins over --simulate: the demo bay is used even when a simulate file was given. An
  // empty result means real drives.
  std::string bay = options.demo ? demoBay : options.simulate;
  session->devices_ =
      bay.empty() ? OpenRealDrives(options.drives) : OpenSimulatedBay(bay, options.trace, error);
  if (!session->devices_) return nullptr;
  if (!options.capture.empty()) {
    // The recorder wraps the backend and becomes devices_. capture_ is a non-owning pointer to
    // that same object.
    auto capture = std::make_unique<sim::BayCapture>(std::move(session->devices_));
    session->capture_ = capture.get();
    session->devices_ = std::move(capture);
  }

  session->saveTrouble_ = std::make_unique<platform::SaveTrouble>();
  std::string problem;
  // If the directory cannot be prepared, stateDir_ stays empty and every later store is still
  // built with that empty path.
  if (std::optional<std::string> dir =
          platform::PrepareStateDir(platform::ResolveStateDir(options.stateDir), problem))
    session->stateDir_ = *dir;
  else
    session->saveTrouble_->Report(problem +
                                  "; settings and failure histories are neither read "
                                  "nor saved");
  // Order matters: the registry needs saveTrouble_, the settings need the registry, the history
  // needs both the table and the settings.
  session->registry_ =
      std::make_unique<platform::RegistryStore>(session->stateDir_, session->saveTrouble_.get());
  session->settings_ = std::make_unique<SettingsStore>(*session->registry_);
  session->table_ = std::make_unique<CDriveTable>(*session->devices_);
  session->history_ =
      std::make_unique<HistoryStore>(*session->table_, *session->settings_, session->stateDir_);
  HistoryStore* history = session->history_.get();
  // Each failure record the table produces is appended to that drive's history through this hook.
  session->table_->hooks.appendFailureRecord = [history](int index, int size, const char* bytes) {
    history->AppendFailureRecord(index, static_cast<std::size_t>(size), bytes);
  };
  return session;
}

void EngineSession::RunStartupProbe(const std::function<void(const std::string&)>& show) {
  // The hook keeps the message in startupMessage_ even when show is empty.
  table_->hooks.showMessage = [this, &show](const std::string& text) {
    startupMessage_ = text;
    if (show) show(text);
  };
  table_->ProbeDrives();
  // The hook is cleared before returning, because it holds `show` by reference and later messages
  // must not overwrite the start-up one.
  table_->hooks.showMessage = nullptr;
}

std::optional<std::string> EngineSession::CapturedBay() const {
  if (!capture_) return std::nullopt;
  std::map<std::string, int> volumeDrives;
  // Positions run from high to low so that a lower one overwrites: a root seen on drives 1 and 3
  // maps to 1. Only volumes with a letter are counted.
  for (int index = DRIVE_COUNT - 1; index >= 0; --index)
    for (const VolumeEntry& volume : table_->drives[index].volumes)
      if (volume.letter()) volumeDrives[volume.root] = index;  // the lowest position wins
  return capture_->BayFile(volumeDrives).dump(2) + "\n";
}

std::string EngineSession::DeviceTrouble() const {
  // A backend that does not explain its faults gives empty text even when faults are recorded.
  if (!devices_->ExplainsFaults()) return {};
  return DriveTroubleText(table_->driveFault);
}

std::vector<std::string> EngineSession::DeviceTroubleReasons() const {
  if (!devices_->ExplainsFaults()) return {};
  return DriveTroubleReasons(table_->driveFault);
}

}  // namespace dv

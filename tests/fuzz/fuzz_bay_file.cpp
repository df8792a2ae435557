// A simulated bay file, and behind it everything a run of the probe does with it: the loader's
// checks, the start-up probe (identify data, volumes, first status checks, failure records),
// two polls of every drive, the space figures and the JSON report. No state directory is used,
// so nothing is written.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/drive_table.h"
#include "history/history_store.h"
#include "monitor/device_trouble.h"
#include "platform/registry_store.h"
#include "platform/sim/sim_bay.h"
#include "platform/sim/sim_platform.h"
#include "probe/json_report.h"
#include "probe/probe_result.h"
#include "probe/prometheus_report.h"
#include "settings/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace dv;
  const std::string text(reinterpret_cast<const char*>(data), size);
  sim::SimBayLoad load = sim::ParseSimBay(text, "fuzz.json");
  if (!load.bay) return 0;
  sim::SimPlatform platform(std::move(*load.bay));
  CDriveTable table(platform);
  platform::RegistryStore registry("");  // no state directory: every read is a default
  SettingsStore settings(registry);
  HistoryStore history(table, settings, "");
  std::optional<std::string> message;
  table.hooks.showMessage = [&message](const std::string& shown) { message = shown; };
  table.hooks.appendFailureRecord = [&history](int index, int recordSize, const char* bytes) {
    history.AppendFailureRecord(index, static_cast<std::size_t>(recordSize), bytes);
  };
  table.ProbeDrives();
  for (int poll = 0; poll < 2; ++poll)
    for (int index = 0; index < DRIVE_COUNT; ++index)
      if (table.drives[index].present) table.CheckDriveStatus(index);
  // The faults are told as the probe tells them; a simulated bay's never are.
  ProbeResult result =
      CollectProbeResult(table, history, message, DriveTroubleText(table.driveFault));
  std::string report = ProbeReportText(ProbeReportJson(result)) + PrometheusExposition(result);
  return report.empty() ? -1 : 0;
}

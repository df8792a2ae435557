// A drive's identify sector, as any drive (or anything that answers IDENTIFY) may send it: the
// fix-ups, the texts, the geometry and capacity the Drive Parameters page shows, the history key
// built from the texts, and the texts in the probe's JSON report.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/drive_geometry.h"
#include "engine/identify.h"
#include "history/history_store.h"
#include "platform/registry_store.h"
#include "platform/sim/sim_platform.h"
#include "probe/json_report.h"
#include "probe/probe_result.h"
#include "settings/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace dv;
  if (size < 2) return 0;
  // The first byte says how the drive stands; the rest is the sector (zeros after the input).
  const uint8_t flags = data[0];
  Sector sector{};
  std::memcpy(sector.data(), data + 1, std::min(size - 1, sector.size()));
  FixIdentifySector(sector);

  sim::SimPlatform platform(sim::SimBay{});
  CDriveTable table(platform);
  const int index = flags & 3;
  DriveRecord& record = table.drives[index];
  record.present = 1;
  record.isAta = (flags >> 2) & 1;
  record.smartCapable = (flags >> 3) & 1;
  record.identify = sector;
  DriveGeometry geometry = ComputeDriveGeometry(record);
  if (geometry.lbaDisplay && (geometry.cylinders || geometry.heads)) __builtin_trap();

  platform::RegistryStore registry("");
  SettingsStore settings(registry);
  HistoryStore history(table, settings, "");
  std::string key = history.HistoryKeyPath(index);
  if (key.rfind(std::string(DrivesKey), 0) != 0) __builtin_trap();
  ProbeResult result = CollectProbeResult(table, history, std::nullopt, "");
  return ProbeReportText(ProbeReportJson(result)).empty() ? -1 : 0;
}

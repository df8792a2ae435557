// Loads a failure history of 10,000 incidents into the History page, as choosing a drive in the
// drive information window does, and reports the time. Figures go to docs/performance.md.
//
//   history_load_bench [INCIDENTS] [RUNS]
#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>

#include <stdlib.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/drive_table.h"
#include "history/history_store.h"
#include "platform/registry_store.h"
#include "platform/sim/sim_platform.h"
#include "settings/settings_store.h"
#include "ui/history_page.h"

namespace {

// A simulated bay with only drive index 0, which has an empty smart object and identify data.
// Every record below is appended to and loaded from that index.
const char* kBay = R"({"drives": [{"index": 0, "smart": {},
  "identify": {"model": "BENCH DISK", "serial": "B1", "firmware": "1.0"}}]})";

}  // namespace

int main(int argc, char** argv) {
  // Defaults to 10,000 incidents and 11 runs.
  const int incidents = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 11;
  // Set before QApplication is constructed, so the page's widgets can be created with no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  // mkdtemp replaces the trailing Xs in place, so on success the pattern holds the created
  // directory's name.
  std::string pattern = (std::filesystem::temp_directory_path() / "dvbench.XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string stateDir = pattern;
  int result = 0;
  {
    dv::sim::SimBayLoad load = dv::sim::ParseSimBay(kBay, "bench.json");
    dv::sim::SimPlatform platform(*load.bay);
    dv::CDriveTable table(platform);
    table.hooks.showMessage = [](const std::string&) {};
    table.ProbeDrives();
    dv::platform::RegistryStore registry(stateDir);
    dv::SettingsStore settings(registry);
    dv::HistoryStore history(table, settings, stateDir);
    // Every append passes the full buffer size, so bytes past the text stay zero. For i = 25 the
    // text is "1:25 10/23/98".
    char record[dv::HISTORY_RECORD_SIZE] = {};
    for (int i = 0; i < incidents; ++i) {
      std::snprintf(record, sizeof record, "%d:%02d 10/23/98", i % 24, i % 60);
      history.AppendFailureRecord(0, sizeof record, record);
    }

    // The window is created before the timed runs, so its setup is not counted in them.
    dv::CPPHistory page(table, history);
    page.EnsureWindow();
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
      QElapsedTimer clock;
      clock.start();
      page.LoadHistory(0);
      times.push_back(clock.nsecsElapsed() / 1e6);
    }
    // Each appended record should become one top-level row of the incident list.
    if (page.incidentList->topLevelItemCount() != incidents) {
      std::fprintf(stderr, "loaded %d rows, not %d\n", page.incidentList->topLevelItemCount(),
                   incidents);
      result = 1;
    }
    // The store's share: the same reads without the page.
    std::vector<double> storeTimes;
    char buffer[dv::HISTORY_RECORD_SIZE + 1] = {};
    for (int run = 0; run < runs; ++run) {
      QElapsedTimer clock;
      clock.start();
      // The loop body is empty: each condition reads record n, and the loop stops at the first
      // index the store does not answer.
      for (std::size_t n = 0; history.ReadFailureRecord(0, dv::HISTORY_RECORD_SIZE, n, buffer);
           ++n) {
      }
      storeTimes.push_back(clock.nsecsElapsed() / 1e6);
    }
    // After sorting, index size/2 is the median: for 11 runs, the sixth value.
    std::sort(times.begin(), times.end());
    std::sort(storeTimes.begin(), storeTimes.end());
    std::printf(
        "%d incidents, %d runs: page median %.1f ms (%.1f-%.1f ms); store reads alone "
        "median %.1f ms\n",
        incidents, runs, times[times.size() / 2], times.front(), times.back(),
        storeTimes[storeTimes.size() / 2]);
  }
  // The error_code overload keeps a failed removal from throwing, so result is still returned.
  std::error_code ignored;
  std::filesystem::remove_all(stateDir, ignored);
  return result;
}

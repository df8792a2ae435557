// Times whole runs of diskvigil-probe on a simulated bay: first starts (each on a fresh state
// directory, so the registry store and the history files are created) and warm starts (on a
// state directory an earlier run has set up), wall time and peak memory, median of several runs;
// and, where strace is installed, how many times each kind of start waits for the disk (fsync,
// fdatasync). The state directories lie under DIR, by default /var/tmp: a benchmark of a first
// start means something only on a disk-backed filesystem, since tmpfs makes syncing free.
// Usage: probe_bench PROBE BAY [RUNS] [DIR]
#include <sys/resource.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr long TMPFS_MAGIC_NUMBER = 0x01021994;

struct Run {
  double millis = 0;
  long peakKiB = 0;
};

// One run of the probe, optionally under `wrapper` (strace and its options); false when it failed.
bool RunProbe(const std::vector<std::string>& wrapper, const std::string& probe,
              const std::string& bay, const std::string& state, Run& run) {
  std::vector<std::string> argv = wrapper;
  argv.insert(argv.end(), {probe, "--simulate", bay, "--state-dir", state});
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (!freopen("/dev/null", "w", stdout)) _exit(126);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.millis =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  run.peakKiB = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
    std::fprintf(stderr, "probe run failed (status %d)\n", status);
    return false;
  }
  return true;
}

template <typename T>
T Median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The number of fsync and fdatasync calls of one run, counted by strace; -1 without strace.
long SyncCalls(const std::string& probe, const std::string& bay, const std::string& state,
               const std::string& log) {
  const std::string strace = "/usr/bin/strace";
  if (access(strace.c_str(), X_OK) != 0) return -1;
  Run run;
  if (!RunProbe({strace, "-f", "-qq", "-e", "trace=fsync,fdatasync", "-o", log}, probe, bay, state,
                run))
    return -1;
  std::ifstream in(log);
  long calls = 0;
  for (std::string line; std::getline(in, line);)
    if (line.find("fsync(") != std::string::npos || line.find("fdatasync(") != std::string::npos)
      ++calls;
  std::filesystem::remove(log);
  return calls;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PROBE BAY [RUNS] [DIR]\n", argv[0]);
    return 2;
  }
  const std::string probe = argv[1];
  const std::string bay = argv[2];
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 21;
  const std::filesystem::path base =
      std::filesystem::path(argc > 4 ? argv[4] : "/var/tmp") / "dv-probe-bench";
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base);
  struct statfs fs {};
  if (statfs(base.c_str(), &fs) == 0 && fs.f_type == TMPFS_MAGIC_NUMBER)
    std::fprintf(stderr, "note: %s is on tmpfs, where syncing costs nothing\n", base.c_str());

  std::vector<double> first, warm;
  std::vector<long> firstKiB, warmKiB;
  const std::string warmState = (base / "warm").string();
  Run run;
  if (!RunProbe({}, probe, bay, warmState, run)) return 1;  // sets up the warm directory
  for (int i = 0; i < runs; ++i) {
    // Alternated, so that whatever else the machine does weighs on both alike.
    const std::string fresh = (base / ("first-" + std::to_string(i))).string();
    if (!RunProbe({}, probe, bay, fresh, run)) return 1;
    first.push_back(run.millis);
    firstKiB.push_back(run.peakKiB);
    std::filesystem::remove_all(fresh);
    if (!RunProbe({}, probe, bay, warmState, run)) return 1;
    warm.push_back(run.millis);
    warmKiB.push_back(run.peakKiB);
  }
  const long firstSyncs =
      SyncCalls(probe, bay, (base / "sync-first").string(), (base / "strace-first.txt").string());
  const long warmSyncs = SyncCalls(probe, bay, warmState, (base / "strace-warm.txt").string());
  std::filesystem::remove_all(base);

  auto report = [&](const char* kind, const std::vector<double>& millis,
                    const std::vector<long>& kib, long syncs) {
    std::printf("%-12s runs %d  wall median %.2f ms (min %.2f, max %.2f)  peak RSS median %ld KiB",
                kind, runs, Median(millis), *std::min_element(millis.begin(), millis.end()),
                *std::max_element(millis.begin(), millis.end()), Median(kib));
    if (syncs >= 0) std::printf("  fsync+fdatasync %ld", syncs);
    std::printf("\n");
  };
  report("first start", first, firstKiB, firstSyncs);
  report("warm start", warm, warmKiB, warmSyncs);
  std::printf("first / warm %.2f\n", Median(first) / Median(warm));
  return 0;
}

// Times whole runs of diskvigil-probe on a simulated bay: wall time and peak memory of the
// process, median of several runs. Usage: probe_bench PROBE BAY [RUNS]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PROBE BAY [RUNS]\n", argv[0]);
    return 2;
  }
  int runs = argc > 3 ? std::atoi(argv[3]) : 21;
  std::string state = (std::filesystem::temp_directory_path() / "dv-probe-bench").string();
  std::vector<double> millis;
  std::vector<long> peakKiB;
  for (int i = 0; i < runs; ++i) {
    std::filesystem::remove_all(state);  // every run starts as a first start
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
      if (!freopen("/dev/null", "w", stdout)) _exit(126);
      execl(argv[1], argv[1], "--simulate", argv[2], "--state-dir", state.c_str(), nullptr);
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
      std::fprintf(stderr, "probe run failed (status %d)\n", status);
      return 1;
    }
    millis.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    peakKiB.push_back(usage.ru_maxrss);
  }
  std::filesystem::remove_all(state);
  std::sort(millis.begin(), millis.end());
  std::sort(peakKiB.begin(), peakKiB.end());
  std::printf("runs %d  wall median %.2f ms (min %.2f, max %.2f)  peak RSS median %ld KiB\n", runs,
              millis[runs / 2], millis.front(), millis.back(), peakKiB[runs / 2]);
  return 0;
}

// dv-time-runs: runs a command several times and prints the wall time of its runs (median, min,
// max) and its peak memory as one JSON line. Used inside the test machine to compare
// diskvigil-probe with smartctl on the same emulated disk.
// Usage: dv-time-runs RUNS PROGRAM [ARGUMENT]...
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  int runs = argc > 2 ? std::atoi(argv[1]) : 0;
  if (runs < 1) {
    std::fprintf(stderr, "usage: %s RUNS PROGRAM [ARGUMENT]...\n", argv[0]);
    return 2;
  }
  std::vector<double> millis;
  std::vector<long> peakKiB;
  int failures = 0;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
      if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
      execvp(argv[2], argv + 2);
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return 1;
    auto end = std::chrono::steady_clock::now();
    // Exit codes up to 1 are answers (a failed drive); more means the run itself went wrong.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) ++failures;
    millis.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    peakKiB.push_back(usage.ru_maxrss);
  }
  std::sort(millis.begin(), millis.end());
  std::sort(peakKiB.begin(), peakKiB.end());
  std::printf(
      "{\"runs\": %d, \"medianMs\": %.2f, \"minMs\": %.2f, \"maxMs\": %.2f, \"peakKiB\": %ld, "
      "\"failures\": %d}\n",
      runs, millis[runs / 2], millis.front(), millis.back(), peakKiB[runs / 2], failures);
  return failures ? 1 : 0;
}

// Times the matching of volumes to drives as the volume count grows, to show how it scales:
//  - the start-up probe on a simulated bay with one drive and N volumes, half of them on the
//    drive (it lists the volumes, asks each for the identify data of the disk beneath it, and
//    measures the drive's space);
//  - the Linux backend listing N mounted block devices from a mount table and a sysfs tree made
//    for the purpose, and opening a channel to each volume as that matching does.
// Usage: volume_matching_bench [--linux-max=M] [N ...]   (default 1000 5000 20000 100000)
// With --linux-max, the Linux listing is left out for counts above M (a quadratic listing takes
// hours at 100,000).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/drive_table.h"
#include "platform/linux/linux_platform.h"
#include "platform/sim/sim_platform.h"

namespace {

namespace fs = std::filesystem;
using namespace dv;

double Millis(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

void PutText(std::array<uint8_t, 512>& sector, int firstWord, std::string text,
             std::size_t length) {
  text.resize(length, ' ');
  for (std::size_t i = 0; i < length; i += 2) {
    sector[2 * firstWord + i] = static_cast<uint8_t>(text[i + 1]);
    sector[2 * firstWord + i + 1] = static_cast<uint8_t>(text[i]);
  }
}

double SimulatedProbe(int volumes) {
  sim::SimBay bay;
  sim::SimDrive drive;
  PutText(drive.identify, 27, "BENCH DISK", 40);
  PutText(drive.identify, 10, "B1", 20);
  drive.identify[2] = 100;  // cylinders
  drive.smart = sim::SimSmart{};
  bay.drives[0] = drive;
  for (int i = 0; i < volumes; ++i) {
    sim::SimVolume volume;
    volume.root = "/mnt/v" + std::to_string(i);
    if (i % 2 == 0) volume.drive = 0;
    volume.totalBytes = 1000;
    volume.freeBytes = sim::AnswerSequence<uint64_t>({500});
    bay.volumes.push_back(std::move(volume));
  }
  sim::SimPlatform platform(std::move(bay));
  CDriveTable table(platform);
  return Millis([&] {
    table.ProbeDrives();
    table.DriveUsedPercent(0);
  });
}

// A mount table of N filesystems, each on a block device of its own, and the sysfs entries that
// name those devices.
double LinuxListing(int volumes, const fs::path& dir) {
  fs::remove_all(dir);
  fs::path sys = dir / "sys";
  fs::create_directories(sys / "class/block");
  fs::create_directories(sys / "dev/block");
  std::ofstream mountinfo(dir / "mountinfo");
  for (int i = 0; i < volumes; ++i) {
    const std::string name = "vd" + std::to_string(i);
    const std::string number = "250:" + std::to_string(i);
    fs::path device = sys / "devices/virtual/block" / name;
    fs::create_directories(device);
    std::ofstream(device / "dev") << number << "\n";
    fs::create_directory_symlink("../../devices/virtual/block/" + name, sys / "class/block" / name);
    fs::create_directory_symlink("../../devices/virtual/block/" + name, sys / "dev/block" / number);
    mountinfo << i + 100 << " 1 " << number << " / /mnt/v" << i << " rw - ext4 /dev/" << name
              << " rw\n";
  }
  mountinfo.close();
  linuxdev::LinuxPlatform platform({}, {(dir / "mountinfo").string(), sys.string()});
  std::size_t opened = 0;
  double millis = Millis([&] {
    for (const std::string& root : platform.LogicalDriveStrings())
      opened += static_cast<bool>(platform.OpenChannel(platform::ChannelTarget::Volume(root)));
  });
  if (opened != static_cast<std::size_t>(volumes))
    std::fprintf(stderr, "only %zu of %d volumes opened\n", opened, volumes);
  fs::remove_all(dir);
  return millis;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  long linuxMax = -1;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument.starts_with("--linux-max="))
      linuxMax = std::atol(argument.c_str() + 12);
    else
      counts.push_back(std::atoi(argv[i]));
  }
  if (counts.empty()) counts = {1000, 5000, 20000, 100000};
  const fs::path dir = fs::temp_directory_path() / "dv-volume-bench";
  std::printf("%10s  %22s  %22s\n", "volumes", "simulated probe (ms)", "Linux listing (ms)");
  for (int count : counts) {
    double probe = SimulatedProbe(count);
    if (linuxMax >= 0 && count > linuxMax) {
      std::printf("%10d  %22.1f  %22s\n", count, probe, "(left out)");
    } else {
      double listing = LinuxListing(count, dir);
      std::printf("%10d  %22.1f  %22.1f\n", count, probe, listing);
    }
    std::fflush(stdout);
  }
  return 0;
}

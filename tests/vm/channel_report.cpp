// dv-channel-report: runs inside the test machine. Sends every device request the engine uses
// through the Linux backend to each drive of a drive list, and IDENTIFY through each volume, and
// prints what came back (raw sectors as hex, verdicts, the reasons of failures) as JSON, for a
// host-side comparison with smartctl. With --helper, requests this process may not send go
// through the privileged helper.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/ata_health_source.h"
#include "platform/hex_text.h"
#include "monitor/command_line.h"
#include "platform/linux/ata_helper.h"
#include "platform/linux/drive_list.h"
#include "platform/linux/linux_platform.h"

namespace {

using dv::AtaHealthSource;
using dv::linuxdev::LinuxPlatform;
using dv::platform::ChannelTarget;
using dv::platform::DeviceFault;
using nlohmann::json;

json Sector(const std::optional<dv::Sector>& sector) {
  if (!sector) return nullptr;
  return dv::HexText(*sector);
}

// Takes CAP_SYS_RAWIO away from this process, as a container or a service manager may.
bool DropRawIo() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  data[0].effective &= ~(1u << CAP_SYS_RAWIO);
  data[0].permitted &= ~(1u << CAP_SYS_RAWIO);
  return syscall(SYS_capset, &header, data) == 0;
}

// The reason of the first failure, as the platform tells it.
struct FirstError {
  json text = nullptr;
  void Note(const std::optional<DeviceFault>& fault) {
    if (fault && text.is_null()) text = fault->Text();
  }
};

// Identify through a channel, with the command built as the engine builds it.
json IdentifyThrough(LinuxPlatform& platform, const ChannelTarget& target, int position,
                     FirstError& error) {
  dv::platform::OpenedChannel opened = platform.OpenChannel(target);
  if (!opened) error.Note(opened.fault);
  AtaHealthSource source(opened.channel.get(), position);
  std::optional<dv::Sector> sector = source.Identify(true);
  if (!sector) error.Note(source.lastFault());
  return Sector(sector);
}

json ReportDrive(LinuxPlatform& platform, int position) {
  json drive = {{"position", position}, {"device", platform.Drives()[position]}};
  FirstError error;
  dv::platform::OpenedChannel opened = platform.OpenChannel(ChannelTarget::PhysicalDrive(position));
  drive["opened"] = static_cast<bool>(opened);
  if (!opened) error.Note(opened.fault);
  drive["identify"] =
      IdentifyThrough(platform, ChannelTarget::PhysicalDrive(position), position, error);
  AtaHealthSource source(opened.channel.get(), position);
  auto noted = [&](auto result, bool ok) {
    if (!ok) error.Note(source.lastFault());
    return result;
  };
  int enable = source.SetEnabled(true) ? 1 : 0;
  drive["enable"] = noted(enable, enable == 1);
  int status = source.ReturnStatus();
  drive["status"] = noted(status, status != -1);
  std::optional<dv::Sector> values = source.ReadValues();
  drive["values"] = noted(Sector(values), values.has_value());
  std::optional<dv::Sector> thresholds = source.ReadThresholds();
  drive["thresholds"] = noted(Sector(thresholds), thresholds.has_value());
  drive["error"] = error.text;
  return drive;
}

int Usage(const char* message) {
  std::cerr << "dv-channel-report: " << message << "\n"
            << "usage: dv-channel-report [--drives DEV,...] [--drop-rawio] [--helper PATH]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> drives = dv::linuxdev::DefaultDriveList();
  std::optional<dv::linuxdev::AtaHelper> helper;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--drives" && i + 1 < argc) {
      dv::CommandLineParse parsed = dv::ParseCommandLine({option, argv[++i]}, {});
      if (!parsed.options) return Usage(parsed.error.c_str());
      drives = dv::linuxdev::ResolveDriveList(parsed.options->drives);
    } else if (option == "--helper" && i + 1 < argc) {
      helper.emplace(argv[++i]);
    } else if (option == "--drop-rawio") {
      if (!DropRawIo()) return Usage("cannot drop CAP_SYS_RAWIO");
    } else {
      return Usage(("unknown option " + option).c_str());
    }
  }

  LinuxPlatform platform(drives, {}, helper);
  json report = {{"drives", json::array()}, {"volumes", json::array()}};
  for (std::size_t i = 0; i < drives.size(); ++i)
    report["drives"].push_back(ReportDrive(platform, static_cast<int>(i)));
  for (const std::string& root : platform.LogicalDriveStrings()) {
    FirstError error;
    json volume = {{"root", root}};
    volume["identify"] = IdentifyThrough(platform, ChannelTarget::Volume(root), 0, error);
    volume["error"] = error.text;
    dv::platform::FreeSpace space;
    if (platform.DiskFreeSpace(root, space)) {
      volume["totalBytes"] = space.totalBytes;
      volume["freeBytes"] = space.totalFreeBytes;
    }
    report["volumes"].push_back(volume);
  }
  std::cout << report.dump(1) << "\n";
  return 0;
}

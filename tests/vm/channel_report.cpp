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

#include "engine/drive_table.h"
#include "monitor/command_line.h"
#include "platform/linux/ata_helper.h"
#include "platform/linux/drive_list.h"
#include "platform/linux/linux_platform.h"

namespace {

using dv::CDriveTable;
using dv::DriveRequest;
using dv::linuxdev::LinuxPlatform;
using dv::platform::ChannelTarget;
using nlohmann::json;

constexpr DriveRequest kIdentify{dv::SMART_RCV_DRIVE_DATA,
                                 0,
                                 dv::ATA_IDENTIFY_DEVICE,
                                 dv::SECTOR_SIZE,
                                 dv::SENDCMDOUT_HEADER_SIZE + dv::SECTOR_SIZE,
                                 true};

std::string Hex(const uint8_t* bytes, std::size_t size) {
  std::string text;
  char digits[3];
  for (std::size_t i = 0; i < size; ++i) {
    std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
    text += digits;
  }
  return text;
}

json Sector(const std::array<uint8_t, dv::SECTOR_SIZE>& sector) {
  return Hex(sector.data(), sector.size());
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

// Identify through a channel, with the request built as the engine builds it.
json IdentifyThrough(CDriveTable& table, LinuxPlatform& platform, const ChannelTarget& target,
                     int position, json& error) {
  table.PrepareRequest(position, kIdentify);
  auto channel = platform.OpenChannel(target);
  if (!table.IssueRequest(channel.get(), kIdentify)) {
    if (error.is_null()) error = platform.LastError();
    return nullptr;
  }
  return Hex(table.response.bBuffer, dv::SECTOR_SIZE);
}

json ReportDrive(CDriveTable& table, LinuxPlatform& platform, int position) {
  json drive = {{"position", position}, {"device", platform.Drives()[position]}};
  // The reason of the first failure, as the platform tells it.
  json error = nullptr;
  auto check = [&](bool ok) {
    if (!ok && error.is_null()) error = platform.LastError();
    return ok;
  };
  drive["opened"] = check(platform.OpenChannel(ChannelTarget::PhysicalDrive(position)) != nullptr);
  drive["identify"] =
      IdentifyThrough(table, platform, ChannelTarget::PhysicalDrive(position), position, error);
  int enable = table.SetSmartEnabled(position, 1);
  check(enable == 1);
  drive["enable"] = enable;
  int status = table.ReturnSmartStatus(position);
  check(status != -1);
  drive["status"] = status;
  drive["values"] =
      check(table.ReadAttributeValues(position) == 1) ? Sector(table.attributeSector) : nullptr;
  drive["thresholds"] =
      check(table.ReadAttributeThresholds(position) == 1) ? Sector(table.thresholdSector) : nullptr;
  drive["error"] = error;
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
      drives = parsed.options->drives;
    } else if (option == "--helper" && i + 1 < argc) {
      helper.emplace(argv[++i]);
    } else if (option == "--drop-rawio") {
      if (!DropRawIo()) return Usage("cannot drop CAP_SYS_RAWIO");
    } else {
      return Usage(("unknown option " + option).c_str());
    }
  }

  LinuxPlatform platform(drives, {}, helper);
  CDriveTable table(platform);
  table.osVersion.dwPlatformId = static_cast<uint32_t>(platform.PlatformId());
  json report = {{"drives", json::array()}, {"volumes", json::array()}};
  for (std::size_t i = 0; i < drives.size(); ++i)
    report["drives"].push_back(ReportDrive(table, platform, static_cast<int>(i)));
  for (const std::string& root : platform.LogicalDriveStrings()) {
    json error = nullptr;
    json volume = {{"root", root}};
    volume["identify"] = IdentifyThrough(table, platform, ChannelTarget::Volume(root), 0, error);
    volume["error"] = error;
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

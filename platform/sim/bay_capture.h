// Records what a platform's drives and volumes answer during a run, so that the run can be
// written down as a simulated bay and replayed: a drive that misbehaves in the field becomes a
// test fixture. It stands between the engine and the real platform and passes everything on
// unchanged; only what comes back is noted.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/device_platform.h"

namespace dv::sim {

class BayCapture : public platform::DevicePlatform {
 public:
  explicit BayCapture(std::unique_ptr<platform::DevicePlatform> real);
  ~BayCapture() override;

  int PlatformId() const override { return real_->PlatformId(); }
  platform::OpenedChannel OpenChannel(const platform::ChannelTarget& target) override;
  std::vector<std::string> LogicalDriveStrings() override;
  bool DiskFreeSpace(const std::string& root, platform::FreeSpace& space) override;
  bool ExplainsFaults() const override { return real_->ExplainsFaults(); }
  std::string DevicePath(int position) const override { return real_->DevicePath(position); }

  // The bay file of what was answered. `volumeDrives` tells the drive position each volume root
  // was found on; a volume found on none is written without one.
  nlohmann::ordered_json BayFile(const std::map<std::string, int>& volumeDrives) const;

 private:
  class Channel;
  // What one drive position answered, command by command.
  struct DriveAnswers {
    bool asked = false;  // a channel to it was opened, or its opening refused
    bool openRefused = false;
    std::optional<Sector> identify;  // the first identify sector, as the drive sent it
    bool identifyFailed = false;
    bool atapi = false;
    bool smartAsked = false;
    std::vector<bool> enableFails;
    nlohmann::ordered_json status = nlohmann::ordered_json::array();
    std::vector<bool> valuesFail;
    std::vector<bool> thresholdsFail;
    std::optional<Sector> values;  // the last ones read
    std::optional<Sector> thresholds;
    // An NVMe drive: its identify data as first read, and every read of its health log.
    bool nvme = false;
    std::optional<std::vector<uint8_t>> controller;
    std::optional<std::vector<uint8_t>> nameSpace;
    bool nvmeIdentifyFailed = false;
    std::vector<uint8_t> warnings;
    std::vector<bool> logFails;
    std::optional<std::vector<uint8_t>> log;  // the last one read
  };
  struct VolumeAnswers {
    bool measured = false;
    bool failed = false;
    platform::FreeSpace space;
  };
  void Note(int position, const platform::AtaCommand& command, const platform::DeviceResult& result,
            const Sector& sector, const platform::AtaRegisters& returned);
  void NoteNvme(int position, const platform::NvmeAdminCommand& command,
                const platform::DeviceResult& result, std::span<const uint8_t> data);
  static nlohmann::ordered_json NvmeDrive(const DriveAnswers& answers);

  std::unique_ptr<platform::DevicePlatform> real_;
  std::array<DriveAnswers, 4> drives_;
  std::vector<std::string> roots_;
  std::map<std::string, VolumeAnswers> volumes_;
  std::optional<platform::SmartDriverVersion> version_;
  bool versionAsked_ = false;
  bool driverRefused_ = false;
};

}  // namespace dv::sim

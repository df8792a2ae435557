// The simulated device backend: answers every channel, command and volume query from a drive bay
// file, and logs each device request as the Windows drive interface carries it (optionally to a
// trace file).
#pragma once

#include <array>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/device_platform.h"
#include "platform/sim/sim_bay.h"
#include "platform/sim/windows_request.h"

namespace dv::sim {

// One device request as the simulator received it.
struct LoggedRequest {
  std::string target;  // ChannelTarget::Name()
  uint32_t controlCode = 0;
  std::vector<uint8_t> input;  // the request bytes (the 32-byte header for drive requests)
  std::size_t outputLength = 0;
  DIOC_REGISTERS registers{};                   // drive-map requests only
  std::optional<platform::AtaCommand> command;  // drive commands: the command as it arrived
  // NVMe admin commands, which have no Windows request: the command as it arrived.
  std::optional<platform::NvmeAdminCommand> nvmeCommand;
  bool succeeded = false;

  // The trace line: "<target> <code> <request bytes>", "vwin32 0x1 EBX=… ECX=…", or for an NVMe
  // admin command "<target> nvme-admin <opcode> <nsid> <cdw10>".
  std::string TraceLine() const;
};

class SimPlatform : public platform::DevicePlatform {
 public:
  explicit SimPlatform(SimBay bay);

  // Every request from now on is also written, one line each, to this file. False when it
  // cannot be created.
  bool SetTraceFile(const std::string& path);

  int PlatformId() const override { return bay_.platform; }
  platform::OpenedChannel OpenChannel(const platform::ChannelTarget& target) override;
  std::vector<std::string> LogicalDriveStrings() override;
  bool DiskFreeSpace(const std::string& root, platform::FreeSpace& space) override;
  bool ExplainsFaults() const override { return false; }

  const std::vector<LoggedRequest>& RequestLog() const { return log_; }
  // Names of the channels opened successfully, in order.
  const std::vector<std::string>& OpenLog() const { return opens_; }
  // Names of the channels that could not be opened, in order.
  const std::vector<std::string>& FailedOpenLog() const { return failedOpens_; }
  void ClearLogs();

  // The bay's answers may be changed; its volumes not (they are looked up by root and letter).
  SimBay& Bay() { return bay_; }

 private:
  class Channel;
  platform::DeviceResult AnswerAta(const platform::ChannelTarget& target,
                                   const platform::AtaCommand& command, Sector& sector,
                                   platform::AtaRegisters& returned);
  platform::DeviceResult AnswerVersion(const platform::ChannelTarget& target,
                                       platform::SmartDriverVersion& version);
  platform::DeviceResult AnswerNvme(const platform::ChannelTarget& target,
                                    const platform::NvmeAdminCommand& command,
                                    std::span<uint8_t> data);
  bool AnswerDriveMap(char letter, uint8_t category, uint8_t& int13Unit);
  // The drive a channel's command reaches: the channel's own, the drive beneath a volume, or on
  // the shared driver channel the one at the command's position. Null when none answers there.
  SimDrive* DriveFor(const platform::ChannelTarget& target, int position);
  // Logs the request and returns whether it worked.
  bool Record(const platform::ChannelTarget& target, WindowsRequest request, bool succeeded,
              std::optional<platform::AtaCommand> command = std::nullopt);
  void RecordNvme(const platform::ChannelTarget& target, const platform::NvmeAdminCommand& command,
                  bool succeeded);
  SimVolume* FindVolume(const std::string& root);

  SimBay bay_;
  // Where each root and each drive letter is first listed, so that looking a volume up costs the
  // same for a bay of 100,000 volumes as for one of three. Made from the bay as constructed.
  std::unordered_map<std::string, std::size_t> volumeByRoot_;
  std::array<std::optional<std::size_t>, 26> volumeByLetter_{};
  std::vector<LoggedRequest> log_;
  std::vector<std::string> opens_;
  std::vector<std::string> failedOpens_;
  std::ofstream trace_;
};

}  // namespace dv::sim

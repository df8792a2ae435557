// The simulated device backend: answers every channel, request and volume query from a drive bay
// file, and logs each device request (optionally to a trace file).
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

namespace dv::sim {

// One device request as the simulator received it.
struct LoggedRequest {
  std::string target;  // ChannelTarget::Name()
  uint32_t controlCode = 0;
  std::vector<uint8_t> input;  // the request bytes (the 32-byte header for drive requests)
  std::size_t outputLength = 0;
  DIOC_REGISTERS registers{};  // drive-map requests only
  bool succeeded = false;

  // The trace line: "<target> <code> <request bytes>" or "vwin32 0x1 EBX=… ECX=…".
  std::string TraceLine() const;
};

class SimPlatform : public platform::DevicePlatform {
 public:
  explicit SimPlatform(SimBay bay);

  // Every request from now on is also written, one line each, to this file. False when it
  // cannot be created.
  bool SetTraceFile(const std::string& path);

  int PlatformId() const override { return bay_.platform; }
  std::unique_ptr<platform::DeviceChannel> OpenChannel(
      const platform::ChannelTarget& target) override;
  std::vector<std::string> LogicalDriveStrings() override;
  bool DiskFreeSpace(const std::string& root, platform::FreeSpace& space) override;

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
  bool Answer(const platform::ChannelTarget& target, uint32_t code, std::span<const uint8_t> in,
              std::span<uint8_t> out);
  bool AnswerDriveMap(DIOC_REGISTERS& registers, DRIVE_MAP_INFO& answer);
  void Record(LoggedRequest entry);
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

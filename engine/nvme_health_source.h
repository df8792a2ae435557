// An NVMe drive as a health source: its admin commands sent over one channel to the controller,
// and the status check built from its SMART / Health Information log. One command per check:
// the log holds the controller's own verdict, so there is nothing to fall back on.
#pragma once

#include <optional>

#include "engine/health_source.h"
#include "engine/nvme_health_log.h"
#include "platform/device_platform.h"

namespace dv {

class NvmeHealthSource : public HealthSource {
 public:
  // `channel` reaches the controller of the drive at `index`; null makes every command fail.
  NvmeHealthSource(platform::DeviceChannel* channel, int index)
      : channel_(channel), index_(index) {}

  // Identify Controller: the three texts, or nothing when the controller does not answer.
  std::optional<NvmeIdentity> IdentifyController();
  // Identify Namespace of namespace 1: fills the size of `identity`; false when it cannot.
  bool IdentifyNamespace(NvmeIdentity& identity);
  std::optional<NvmeHealthLog> ReadHealthLog();

  // The status check: the health log's verdict (a critical warning other than the temperature's
  // is a failure), or no verdict when the log cannot be read.
  HealthReading Check() override;

  const std::optional<platform::DeviceFault>& lastFault() const { return lastFault_; }

 private:
  // One command into `data`; false (the fault kept) when it failed.
  bool Send(const platform::NvmeAdminCommand& command, std::span<uint8_t> data);

  platform::DeviceChannel* channel_;
  int index_;
  std::optional<platform::DeviceFault> lastFault_;
};

}  // namespace dv

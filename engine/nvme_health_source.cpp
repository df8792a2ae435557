/*
 * Each read allocates a buffer of the size its command returns, sends it through Send and parses
 * the bytes only when the send succeeded. Send keeps the latest fault and never clears it. So
 * lastFault() and each reading's fault report the most recent failure of any command sent through
 * this object, even after later commands succeeded.
 */
#include "engine/nvme_health_source.h"

#include <vector>

#include "engine/nvme_commands.h"

namespace dv {

bool NvmeHealthSource::Send(const platform::NvmeAdminCommand& command, std::span<uint8_t> data) {
  // Without a channel the reason is the open's, which the caller already has.
  if (!channel_) return false;
  // The completion result is not used by any caller.
  uint32_t result = 0;
  platform::DeviceResult fault = channel_->NvmeAdmin(command, data, result);
  if (fault) lastFault_ = fault;
  return !fault;
}

std::optional<NvmeIdentity> NvmeHealthSource::IdentifyController() {
  std::vector<uint8_t> data(NVME_IDENTIFY_SIZE);
  if (!Send(IdentifyControllerCommand(index_), data)) return std::nullopt;
  NvmeIdentity identity;
  ParseIdentifyController(data, identity);
  return identity;
}

bool NvmeHealthSource::IdentifyNamespace(NvmeIdentity& identity) {
  std::vector<uint8_t> data(NVME_IDENTIFY_SIZE);
  if (!Send(IdentifyNamespaceCommand(index_), data)) return false;
  return ParseIdentifyNamespace(data, identity);
}

std::optional<NvmeHealthLog> NvmeHealthSource::ReadHealthLog() {
  std::vector<uint8_t> data(NVME_HEALTH_LOG_SIZE);
  if (!Send(HealthLogCommand(index_), data)) return std::nullopt;
  return ParseHealthLog(data);
}

HealthReading NvmeHealthSource::Check() {
  HealthReading reading;
  // A check costs exactly one command, the health log read; an unreadable log leaves nvmeHealth
  // empty and the status at no verdict.
  reading.nvmeHealth = ReadHealthLog();
  reading.status = reading.nvmeHealth ? NvmeVerdict(*reading.nvmeHealth) : STATUS_NO_VERDICT;
  reading.fault = lastFault_;
  return reading;
}

}  // namespace dv

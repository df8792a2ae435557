#include "engine/nvme_health_log.h"

#include <cstring>
#include <limits>

#include "engine/drive_table.h"
#include "engine/identify.h"

namespace dv {
namespace {

constexpr uint64_t LARGEST = std::numeric_limits<uint64_t>::max();

uint64_t Little64(std::span<const uint8_t> data, std::size_t offset) {
  uint64_t value = 0;
  for (int b = 7; b >= 0; --b) value = value << 8 | data[offset + static_cast<std::size_t>(b)];
  return value;
}

// A 16-byte little-endian counter, held at the largest 64-bit value.
uint64_t Counter128(std::span<const uint8_t> data, std::size_t offset) {
  for (std::size_t b = 8; b < 16; ++b)
    if (data[offset + b] != 0) return LARGEST;
  return Little64(data, offset);
}

}  // namespace

void ParseIdentifyController(std::span<const uint8_t> data, NvmeIdentity& identity) {
  if (data.size() < 72) return;
  identity.serial = DriveText(data.subspan(4, 20));
  identity.model = DriveText(data.subspan(24, 40));
  identity.firmware = DriveText(data.subspan(64, 8));
}

bool ParseIdentifyNamespace(std::span<const uint8_t> data, NvmeIdentity& identity) {
  // The format table ends at byte 383.
  if (data.size() < 384) return false;
  const uint64_t blocks = Little64(data, 0);
  const uint8_t formats = data[25];  // NLBAF, a count minus one
  // FLBAS: bits 3-0 name the format, bits 6-5 are its upper bits where more than 16 exist.
  const unsigned format = (data[26] & 0x0F) | ((data[26] >> 1) & 0x30);
  if (format > formats || format >= 64) return false;
  const unsigned lbads = data[128 + 4 * format + 2];  // a power of two; below 9 is unusable
  if (lbads < 9 || lbads > 31) return false;
  identity.namespaceBlocks = blocks;
  identity.blockBytes = 1u << lbads;
  return true;
}

NvmeHealthLog ParseHealthLog(std::span<const uint8_t> data) {
  NvmeHealthLog log;
  if (data.size() < 176) return log;
  log.criticalWarning = data[0];
  log.temperatureKelvin = static_cast<uint16_t>(data[1] | (data[2] << 8));
  log.availableSpare = data[3];
  log.spareThreshold = data[4];
  log.percentageUsed = data[5];
  log.powerOnHours = Counter128(data, 128);
  log.mediaErrors = Counter128(data, 160);
  return log;
}

int NvmeVerdict(const NvmeHealthLog& log) {
  return (log.criticalWarning & NVME_FAILURE_WARNINGS) ? STATUS_FAILURE : STATUS_GOOD;
}

uint64_t NvmeCapacityBytes(const NvmeIdentity& identity) {
  if (identity.blockBytes != 0 && identity.namespaceBlocks > LARGEST / identity.blockBytes)
    return LARGEST;
  return identity.namespaceBlocks * identity.blockBytes;
}

}  // namespace dv

#include "probe/json_report.h"

namespace dv {

using json = nlohmann::ordered_json;

namespace {

std::string Hex(const Sector& sector) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * sector.size());
  for (uint8_t byte : sector) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

}  // namespace

json ProbeReportJson(const ProbeResult& result) {
  json drives = json::array();
  for (const ProbeDrive& drive : result.drives) {
    json volumes = json::array();
    for (const ProbeVolume& volume : drive.volumes)
      volumes.push_back({{"root", volume.root},
                         {"totalBytes", volume.totalBytes},
                         {"freeBytes", volume.freeBytes},
                         {"usedBytes", volume.usedBytes},
                         {"percentUsed", volume.percentUsed},
                         {"percentFree", volume.percentFree}});
    drives.push_back({
        {"index", drive.index},
        {"present", drive.present},
        {"isAta", drive.isAta},
        {"smartCapable", drive.smartCapable},
        {"failed", drive.failed},
        {"startupStatus", drive.startupStatus ? json(*drive.startupStatus) : json(nullptr)},
        {"model", drive.model},
        {"serial", drive.serial},
        {"firmware", drive.firmware},
        {"identify", Hex(drive.identify)},
        {"capacityMB", drive.geometry.capacityMB},
        {"lbaDisplay", drive.geometry.lbaDisplay},
        {"cylinders", drive.geometry.cylinders},
        {"heads", drive.geometry.heads},
        {"sectors", drive.geometry.sectors},
        {"pio", drive.pio},
        {"dma", drive.dma},
        {"historyKey", drive.historyKey},
        {"usedPercent", drive.usedPercent},
        {"volumes", volumes},
        {"incidents", drive.incidents},
    });
  }
  return {{"platform", result.platform},
          {"nothingToMonitor", result.nothingToMonitor},
          {"message", result.message ? json(*result.message) : json(nullptr)},
          {"drives", drives}};
}

std::string ProbeReportText(const json& report) {
  return report.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace dv

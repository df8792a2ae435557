/*
 * Turns a ProbeResult into one ordered JSON document, then into text. ordered_json keeps keys in
 * insertion order, so the document reads in the order the code adds them. Most values that do not
 * apply are written as JSON null.
 */
#include "probe/json_report.h"

#include "platform/hex_text.h"

namespace dv {

using json = nlohmann::ordered_json;

namespace {

json ProtocolName(const std::optional<platform::Protocol>& protocol) {
  // This is null when no protocol is set, as for a position where no drive is present.
  if (!protocol) return nullptr;
  return *protocol == platform::Protocol::Nvme ? "nvme" : "ata";
}

json NvmeValues(const std::optional<NvmeHealthLog>& log) {
  // This is null when the drive's health log could not be read.
  if (!log) return nullptr;
  return {{"criticalWarning", log->criticalWarning}, {"temperatureC", log->TemperatureCelsius()},
          {"availableSpare", log->availableSpare},   {"spareThreshold", log->spareThreshold},
          {"percentageUsed", log->percentageUsed},   {"mediaErrors", log->mediaErrors},
          {"powerOnHours", log->powerOnHours}};
}

}  // namespace

json ProbeReportJson(const ProbeResult& result) {
  // The array holds every position, empty ones too, each with its present flag.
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
    // An NVMe drive has no identify sector and no transfer modes.
    const bool nvme = drive.protocol == platform::Protocol::Nvme;
    json entry = {
        {"index", drive.index},
        {"present", drive.present},
        {"isAta", drive.isAta},
        {"protocol", ProtocolName(drive.protocol)},
        {"smartCapable", drive.smartCapable},
        {"failed", drive.failed},
        {"startupStatus", drive.startupStatus ? json(*drive.startupStatus) : json(nullptr)},
        {"model", drive.model},
        {"serial", drive.serial},
        {"firmware", drive.firmware},
        {"identify", nvme ? json(nullptr) : json(HexText(drive.identify))},
        {"capacityMB", drive.geometry.capacityMB},
        {"lbaDisplay", drive.geometry.lbaDisplay},
        {"cylinders", drive.geometry.cylinders},
        {"heads", drive.geometry.heads},
        {"sectors", drive.geometry.sectors},
        {"pio", nvme ? json(nullptr) : json(drive.pio)},
        {"dma", nvme ? json(nullptr) : json(drive.dma)},
    };
    // The "nvme" object is added only for NVMe drives, so it falls between "dma" and "historyKey".
    if (nvme) entry["nvme"] = NvmeValues(drive.nvme);
    entry["historyKey"] = drive.historyKey;
    entry["usedPercent"] = drive.usedPercent;
    entry["volumes"] = volumes;
    entry["incidents"] = drive.incidents;
    drives.push_back(entry);
  }
  // The message is null when no start-up message was shown.
  return {{"platform", result.platform},
          {"nothingToMonitor", result.nothingToMonitor},
          {"message", result.message ? json(*result.message) : json(nullptr)},
          {"drives", drives}};
}

std::string ProbeReportText(const json& report) {
  // The indent is two spaces and ensure_ascii is off, so valid UTF-8 passes through unescaped.
  // Invalid bytes become U+FFFD instead of making dump throw, and the text ends with a newline.
  return report.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace dv

/*
 * Builds one entry for every drive position, present or not, from the drive table as the start-up
 * probe left it, plus the extras passed in per position. ordered_json keeps keys in insertion
 * order, so the document's layout follows this code. The top level adds the platform id, the
 * nothing-to-monitor flag and the start-up message, or null when there was none.
 */
#include "engine/probe_report.h"

#include <cstdio>

#include "engine/drive_geometry.h"
#include "engine/identify.h"

namespace dv {

using json = nlohmann::ordered_json;

json ProbeReport(const CDriveTable& table, const std::optional<std::string>& message,
                 const std::array<ProbeDriveExtras, DRIVE_COUNT>& extras) {
  json drives = json::array();
  for (int index = 0; index < DRIVE_COUNT; ++index) {
    const DriveRecord& record = table.drives[index];
    std::string hex;
    hex.reserve(2 * SECTOR_SIZE);
    // Each byte becomes two lowercase hex digits; digits holds them plus the terminator. A sector
    // of SECTOR_SIZE bytes yields exactly the 2 * SECTOR_SIZE characters reserved.
    for (uint8_t byte : record.identify) {
      char digits[3];
      std::snprintf(digits, sizeof digits, "%02x", byte);
      hex += digits;
    }
    json volumes = json::array();
    for (const VolumeEntry& volume : record.volumes) {
      // Volume entries end at the first one without a letter; any entries after it are not
      // reported.
      if (!volume.letter()) break;
      volumes.push_back({{"root", volume.root},
                         {"totalBytes", volume.totalBytes},
                         {"freeBytes", volume.freeBytes},
                         {"usedBytes", volume.usedBytes},
                         {"percentUsed", volume.percentUsed},
                         {"percentFree", volume.percentFree}});
    }
    DriveGeometry geometry = ComputeDriveGeometry(record);
    const auto& status = table.startupStatus[index];
    // startupStatus is empty for positions ConfirmSmartDrive never checked, which appear as null.
    // dma is read as signed, so FixDmaMode's 0xFFFF for no supported mode shows as -1.
    drives.push_back({
        {"index", index},
        {"present", record.present},
        {"isAta", record.isAta},
        {"smartCapable", record.smartCapable},
        {"failed", table.driveFailed[index]},
        {"startupStatus", status ? json(*status) : json(nullptr)},
        {"model", IdentifyText(record.identify, MODEL_NUMBER)},
        {"serial", IdentifyText(record.identify, SERIAL_NUMBER)},
        {"firmware", IdentifyText(record.identify, FIRMWARE_REVISION)},
        {"identify", hex},
        {"capacityMB", geometry.capacityMB},
        {"lbaDisplay", geometry.lbaDisplay},
        {"cylinders", geometry.cylinders},
        {"heads", geometry.heads},
        {"sectors", geometry.sectors},
        {"pio", record.Word(51)},
        {"dma", static_cast<int16_t>(record.Word(52))},
        {"historyKey", extras[index].historyKey},
        {"usedPercent", extras[index].usedPercent},
        {"volumes", volumes},
        {"incidents", extras[index].incidents},
    });
  }
  return {{"platform", table.osVersion.dwPlatformId},
          {"nothingToMonitor", table.nothingToMonitor},
          {"message", message ? json(*message) : json(nullptr)},
          {"drives", drives}};
}

std::string ProbeReportText(const json& report) {
  // Two-space indentation, non-ASCII text kept as UTF-8, and a trailing newline so the file ends
  // cleanly.
  return report.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace dv

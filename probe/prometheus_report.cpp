/*
 * Writes a ProbeResult in the Prometheus text exposition format. Each Family collects the sample
 * lines of one metric name. PrometheusExposition fills the families drive by drive, then writes
 * them in one fixed order, so each metric's HELP and TYPE lines appear once, just before all its
 * samples. Drive samples carry position, device and serial labels, volume samples carry device and
 * mountpoint, and the two probe-wide samples carry none.
 */
#include "probe/prometheus_report.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "engine/time_stamp.h"

namespace dv {
namespace {

using Labels = std::vector<std::pair<std::string, std::string>>;

// A label value as the format takes it: backslash, double quote and line feed escaped. Drive
// texts are raw bytes from the drive: anything but printable ASCII becomes '?', so the file is
// always valid UTF-8.
std::string LabelValue(const std::string& text) {
  std::string value;
  // A line feed is tested before the control-byte range, so it is escaped as \n instead of
  // becoming '?'; a tab becomes '?'.
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      value += '\\';
      value += c;
    } else if (c == '\n') {
      value += "\\n";
    } else if (byte < 0x20 || byte >= 0x7F) {
      value += '?';
    } else {
      value += c;
    }
  }
  return value;
}

std::string Trimmed(std::string text) {
  // Only trailing blanks go. For an empty or all-blank text, find_last_not_of gives npos, and npos
  // + 1 wraps to 0, so everything is erased: "WD  " gives "WD", "   " gives "".
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A whole number as one (10240000000, not 1.024e+10); any other as the shortest text that reads
// back as the same number (0.97, not 0.96999999999999997).
std::string Number(double value) {
  // The 9.0e18 bound keeps the int64_t cast in range. A whole number beyond it, such as 1e19, goes
  // to to_chars instead and prints as "1e+19".
  if (value == std::trunc(value) && std::fabs(value) < 9.0e18)
    return std::to_string(static_cast<int64_t>(value));
  char text[64];
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::string("NaN");
}

// One family: its HELP and TYPE lines, then its samples.
class Family {
 public:
  Family(std::string name, std::string type, std::string help)
      : name_(std::move(name)), type_(std::move(type)), help_(std::move(help)) {}

  void Add(const Labels& labels, const std::string& value) {
    // Labels keep their given order. For example, name diskvigil_drive_healthy with labels
    // position 0, device sda, serial S1 and value 1 gives
    // diskvigil_drive_healthy{position="0",device="sda",serial="S1"} 1.
    std::string line = name_;
    if (!labels.empty()) {
      line += '{';
      for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i) line += ',';
        line += labels[i].first + "=\"" + LabelValue(labels[i].second) + '"';
      }
      line += '}';
    }
    samples_.push_back(line + ' ' + value);
  }
  void Add(const Labels& labels, double value) { Add(labels, Number(value)); }

  void WriteTo(std::ostream& out) const {
    // A family without samples writes nothing, not even its HELP and TYPE lines.
    if (samples_.empty()) return;
    out << "# HELP " << name_ << ' ' << help_ << "\n# TYPE " << name_ << ' ' << type_ << '\n';
    for (const std::string& sample : samples_) out << sample << '\n';
  }

 private:
  std::string name_, type_, help_;
  std::vector<std::string> samples_;
};

// The device as the label gives it: the path without /dev/.
std::string DeviceLabel(const std::string& path) {
  // This is a starts-with test: "/dev/sda" gives "sda", "/dev/disk/by-id/x" gives "disk/by-id/x",
  // and an empty path stays empty.
  return path.rfind("/dev/", 0) == 0 ? path.substr(5) : path;
}

Labels DriveLabels(const ProbeDrive& drive) {
  return {{"position", std::to_string(drive.index)},
          {"device", DeviceLabel(drive.devicePath)},
          {"serial", Trimmed(drive.serial)}};
}

Labels With(Labels labels, const Labels& more) {
  labels.insert(labels.end(), more.begin(), more.end());
  return labels;
}

// The newest incident as Unix time, read as the local time it was recorded in.
std::optional<int64_t> NewestIncident(const ProbeDrive& drive) {
  // Incidents are kept oldest first, so the last one is the newest.
  if (drive.incidents.empty()) return std::nullopt;
  std::optional<platform::LocalTime> stamp = ParseTimeStamp(drive.incidents.back());
  if (!stamp) return std::nullopt;
  // The seconds stay zero from the value-initialised tm, and tm_isdst -1 lets mktime decide
  // whether daylight saving was in force.
  std::tm local{};
  local.tm_year = stamp->year - 1900;
  local.tm_mon = stamp->month - 1;
  local.tm_mday = stamp->day;
  local.tm_hour = stamp->hour;
  local.tm_min = stamp->minute;
  local.tm_isdst = -1;
  std::time_t time = std::mktime(&local);
  if (time == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<int64_t>(time);
}

// Entry i of an attribute sector: 2 + 12 i.
constexpr int ATTRIBUTE_ENTRIES = 30;

// A drive whose value sector was not read gives no samples.
void AddAttributes(Family& family, const ProbeDrive& drive) {
  if (!drive.attributeValues) return;
  const Sector& values = *drive.attributeValues;
  // Thresholds are matched by attribute id, not by slot, so a value entry finds its threshold
  // wherever that sits.
  std::map<int, uint8_t> thresholds;  // by attribute id
  if (drive.attributeThresholds)
    for (int i = 0; i < ATTRIBUTE_ENTRIES; ++i) {
      const uint8_t* entry = &(*drive.attributeThresholds)[2 + 12 * i];
      // An id of 0 marks an unused slot, in both sectors.
      if (entry[0]) thresholds.emplace(entry[0], entry[1]);
    }
  for (int i = 0; i < ATTRIBUTE_ENTRIES; ++i) {
    const uint8_t* entry = &values[2 + 12 * i];
    if (entry[0] == 0) continue;
    uint64_t raw = 0;
    // Bytes 5 to 10 form a little-endian 48-bit raw count, and the loop starts at entry[10], the
    // most significant byte. For example, entry[5] = 0x10, entry[6] = 0x02 and the rest 0 give
    // 0x0210 = 528. Forty-eight bits fit a double exactly.
    for (int b = 5; b >= 0; --b) raw = (raw << 8) | entry[5 + b];
    Labels labels = DriveLabels(drive);
    labels.push_back({"id", std::to_string(entry[0])});
    // Each attribute yields up to four samples, told apart by a type label. The threshold sample
    // is skipped when no threshold entry has the attribute's id.
    family.Add(With(labels, {{"type", "value"}}), entry[3]);
    family.Add(With(labels, {{"type", "worst"}}), entry[4]);
    if (auto threshold = thresholds.find(entry[0]); threshold != thresholds.end())
      family.Add(With(labels, {{"type", "threshold"}}), threshold->second);
    family.Add(With(labels, {{"type", "raw"}}), static_cast<double>(raw));
  }
}

}  // namespace

std::string PrometheusExposition(const ProbeResult& result) {
  Family info("diskvigil_drive_info", "gauge",
              "A drive found at a position: 1, with its protocol, model and firmware.");
  Family healthy("diskvigil_drive_healthy", "gauge",
                 "1 while the drive has not failed, 0 once a check has recorded its failure.");
  Family check("diskvigil_drive_check_result", "gauge",
               "The last status check: -1 no verdict, 0 good, 1 failure, 2 an advisory attribute "
               "at or below its threshold.");
  Family failures("diskvigil_drive_failures_recorded", "gauge",
                  "The failures recorded in the drive's history.");
  Family lastFailure("diskvigil_drive_last_failure_timestamp_seconds", "gauge",
                     "When the newest failure in the drive's history was recorded.");
  Family capacity("diskvigil_drive_capacity_bytes", "gauge", "The drive's capacity.");
  Family attributes("diskvigil_ata_attribute", "gauge",
                    "An ATA S.M.A.R.T. attribute's value, worst value, threshold or raw value.");
  Family nvmeWarning("diskvigil_nvme_critical_warning", "gauge",
                     "An NVMe drive's critical warning byte (bits: 0x01 spare, 0x02 temperature, "
                     "0x04 reliability, 0x08 read only, 0x10 volatile memory backup, 0x20 "
                     "persistent memory region).");
  Family nvmeTemperature("diskvigil_nvme_temperature_celsius", "gauge",
                         "An NVMe drive's composite temperature.");
  Family nvmeSpare("diskvigil_nvme_available_spare_ratio", "gauge",
                   "An NVMe drive's available spare capacity, as a ratio.");
  Family nvmeSpareThreshold("diskvigil_nvme_available_spare_threshold_ratio", "gauge",
                            "The available spare below which an NVMe drive warns, as a ratio.");
  Family nvmeUsed("diskvigil_nvme_percentage_used_ratio", "gauge",
                  "The share of its rated endurance an NVMe drive has used (may pass 1).");
  Family nvmeMediaErrors("diskvigil_nvme_media_errors_total", "counter",
                         "Unrecovered data integrity errors of an NVMe drive.");
  Family volumeSize("diskvigil_volume_size_bytes", "gauge", "The size of a volume on the drive.");
  Family volumeFree("diskvigil_volume_free_bytes", "gauge", "The free bytes of a volume.");
  Family success("diskvigil_probe_success", "gauge",
                 "1 when at least one drive could be monitored.");
  Family lastRun("diskvigil_probe_last_run_timestamp_seconds", "gauge",
                 "When the probe last ran to its end.");

  for (const ProbeDrive& drive : result.drives) {
    // An absent position adds no sample to any family.
    if (!drive.present) continue;
    const Labels labels = DriveLabels(drive);
    const bool nvme = drive.protocol == platform::Protocol::Nvme;
    // The info sample always carries 1; the protocol, model and firmware travel as labels.
    info.Add(With(labels, {{"protocol", nvme ? "nvme" : "ata"},
                           {"model", Trimmed(drive.model)},
                           {"firmware", Trimmed(drive.firmware)}}),
             1);
    healthy.Add(labels, drive.failed ? 0 : 1);
    if (drive.startupStatus) check.Add(labels, *drive.startupStatus);
    // This is written for every present drive, with 0 when its history is empty.
    failures.Add(labels, static_cast<double>(drive.incidents.size()));
    // This is skipped when there is no incident or its time stamp does not parse.
    if (auto newest = NewestIncident(drive)) lastFailure.Add(labels, static_cast<double>(*newest));
    capacity.Add(labels, static_cast<double>(drive.capacityBytes));
    AddAttributes(attributes, drive);
    // The health log of the probe's check; none where it could not be read.
    if (drive.nvme) {
      const NvmeHealthLog& log = *drive.nvme;
      nvmeWarning.Add(labels, log.criticalWarning);
      nvmeTemperature.Add(labels, log.TemperatureCelsius());
      // Percent fields become ratios: an available spare of 97 gives 0.97, and a percentage used
      // of 120 gives 1.2.
      nvmeSpare.Add(labels, log.availableSpare / 100.0);
      nvmeSpareThreshold.Add(labels, log.spareThreshold / 100.0);
      nvmeUsed.Add(labels, log.percentageUsed / 100.0);
      nvmeMediaErrors.Add(labels, static_cast<double>(log.mediaErrors));
    }
    for (const ProbeVolume& volume : drive.volumes) {
      // Volume labels name the device and mount point, not the drive's position or serial.
      Labels where = {{"device", DeviceLabel(drive.devicePath)}, {"mountpoint", volume.root}};
      volumeSize.Add(where, static_cast<double>(volume.totalBytes));
      volumeFree.Add(where, static_cast<double>(volume.freeBytes));
    }
  }
  // Both probe-wide samples have no labels, so each prints as a bare name and value.
  success.Add({}, result.nothingToMonitor ? 0 : 1);
  lastRun.Add({}, static_cast<double>(result.finishedAt));

  std::ostringstream out;
  // The order of this list is the order of the metrics in the output.
  for (const Family* family :
       {&info, &healthy, &check, &failures, &lastFailure, &capacity, &attributes, &nvmeWarning,
        &nvmeTemperature, &nvmeSpare, &nvmeSpareThreshold, &nvmeUsed, &nvmeMediaErrors, &volumeSize,
        &volumeFree, &success, &lastRun})
    family->WriteTo(out);
  return out.str();
}

}  // namespace dv

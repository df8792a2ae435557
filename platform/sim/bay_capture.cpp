/*
 * Wraps a real DevicePlatform and records what comes back through it. OpenChannel wraps channels
 * to physical drives 0 to 3 and to the SMART driver in a Channel, which forwards each call
 * unchanged and then reports the command and its outcome to Note or NoteNvme. Answers build up per
 * position in drives_ and per volume root in volumes_, while roots_ keeps the last drive listing.
 * BayFile reads all of this to build JSON with the keys that ParseSimBay reads, so it reflects
 * only what was asked before it is called.
 */
#include "platform/sim/bay_capture.h"

#include "platform/hex_text.h"

namespace dv::sim {

using nlohmann::ordered_json;
using platform::AtaCommand;
using platform::AtaRegisters;
using platform::ChannelTarget;
using platform::DeviceResult;

namespace {

// A list of per-request failures, or nothing when every request worked.
void PutFailures(ordered_json& object, const char* key, const std::vector<bool>& fails) {
  // The whole list is written, successes included, so each failure keeps its place among the
  // requests.
  bool any = false;
  for (bool fail : fails) any = any || fail;
  if (any) object[key] = fails;
}

}  // namespace

// Forwards every call to the real channel first and records only afterwards, so the caller gets
// the real result unchanged; DriveMapUnit is passed through without being recorded.
class BayCapture::Channel : public platform::DeviceChannel {
 public:
  // `position` is the drive the channel serves, or -1 for a channel shared by all positions,
  // whose commands name their drive.
  Channel(BayCapture& owner, std::unique_ptr<platform::DeviceChannel> real, int position)
      : DeviceChannel(real->device(), real->protocol()),
        owner_(owner),
        real_(std::move(real)),
        position_(position) {}

  DeviceResult Ata(const AtaCommand& command, Sector& sector, AtaRegisters& returned) override {
    DeviceResult result = real_->Ata(command, sector, returned);
    // A channel opened for one drive records under that drive; the shared driver channel (position
    // -1) records under the position the command itself names.
    owner_.Note(position_ >= 0 ? position_ : command.position, command, result, sector, returned);
    return result;
  }
  DeviceResult NvmeAdmin(const platform::NvmeAdminCommand& command, std::span<uint8_t> data,
                         uint32_t& result) override {
    DeviceResult answer = real_->NvmeAdmin(command, data, result);
    owner_.NoteNvme(position_ >= 0 ? position_ : command.position, command, answer, data);
    return answer;
  }
  DeviceResult DriverVersion(platform::SmartDriverVersion& version) override {
    DeviceResult result = real_->DriverVersion(version);
    // Marked before the result is checked, so a request that failed still counts: BayFile writes
    // versionFails when the version was asked for but none was kept, and a later success replaces
    // an earlier version.
    owner_.versionAsked_ = true;
    if (!result) owner_.version_ = version;
    return result;
  }
  DeviceResult DriveMapUnit(char letter, uint8_t category, uint8_t& int13Unit) override {
    return real_->DriveMapUnit(letter, category, int13Unit);
  }

 private:
  BayCapture& owner_;
  std::unique_ptr<platform::DeviceChannel> real_;
  int position_;
};

BayCapture::BayCapture(std::unique_ptr<platform::DevicePlatform> real) : real_(std::move(real)) {}

BayCapture::~BayCapture() = default;

platform::OpenedChannel BayCapture::OpenChannel(const ChannelTarget& target) {
  platform::OpenedChannel opened = real_->OpenChannel(target);
  // Only four positions are recorded because drives_ holds four entries; other indexes are passed
  // through without a record.
  const bool drive =
      target.kind == ChannelTarget::Kind::PhysicalDrive && target.index >= 0 && target.index < 4;
  // A NoDeviceListed fault leaves the position unmarked, so a position with no listed device is
  // left out of the bay; any other refusal marks it as asked and refused.
  if (drive && opened.fault.kind != platform::FaultKind::NoDeviceListed) {
    drives_[target.index].asked = true;
    if (!opened) drives_[target.index].openRefused = true;
  }
  // Any failed open of the driver is remembered, and BayFile then writes smartvsd as false.
  if (target.kind == ChannelTarget::Kind::SmartDriver && !opened) driverRefused_ = true;
  // Failed opens and targets of any other kind go back as the real platform returned them, without
  // a wrapper.
  if (!opened || (!drive && target.kind != ChannelTarget::Kind::SmartDriver)) return opened;
  return {std::make_unique<Channel>(*this, std::move(opened.channel), drive ? target.index : -1),
          {}};
}

// Positions outside 0 to 3 are ignored. As the branches below show, a DeviceResult that holds a
// value is a failure, and an empty one is a success.
void BayCapture::Note(int position, const AtaCommand& command, const DeviceResult& result,
                      const Sector& sector, const AtaRegisters& returned) {
  if (position < 0 || position >= 4) return;
  DriveAnswers& drive = drives_[position];
  drive.asked = true;
  const platform::AtaRegisters& regs = command.registers;
  if (regs.command == ATA_IDENTIFY_DEVICE || regs.command == ATA_IDENTIFY_PACKET_DEVICE) {
    if (result) {
      // The first successful identify is kept and later ones are ignored. A failure sets the flag
      // only while nothing is kept: a failure followed by a success leaves the sector kept and the
      // flag false, and a success followed by a failure also leaves the flag false.
      drive.identifyFailed = !drive.identify;
    } else if (!drive.identify) {
      drive.identify = sector;
      drive.identifyFailed = false;
      // Which identify command succeeded decides whether the drive is written as atapi.
      drive.atapi = regs.command == ATA_IDENTIFY_PACKET_DEVICE;
    }
    return;
  }
  if (regs.command != ATA_SMART_CMD) return;
  drive.smartAsked = true;
  switch (regs.features) {
    case SMART_ENABLE_OPERATIONS:
      // One entry per request, true where it failed, so a replay can fail the same requests in
      // order.
      drive.enableFails.push_back(result.has_value());
      break;
    case SMART_RETURN_STATUS:
      // A failure is written as "fails"; a register pair that matches one of the two known pairs
      // is written as its word, and any other pair is written raw as [lbaMid, lbaHigh], which
      // ReadStatus accepts in all three forms.
      if (result)
        drive.status.push_back("fails");
      else if (returned.lbaMid == SMART_CYL_LOW && returned.lbaHigh == SMART_CYL_HI)
        drive.status.push_back("good");
      else if (returned.lbaMid == SMART_CYL_LOW_EXCEEDED &&
               returned.lbaHigh == SMART_CYL_HI_EXCEEDED)
        drive.status.push_back("exceeded");
      else
        drive.status.push_back(ordered_json::array({returned.lbaMid, returned.lbaHigh}));
      break;
    case SMART_READ_ATTRIBUTE_VALUES:
      drive.valuesFail.push_back(result.has_value());
      // Every outcome is listed, but only the sector of the last successful read is kept.
      if (!result) drive.values = sector;
      break;
    case SMART_READ_ATTRIBUTE_THRESHOLDS:
      drive.thresholdsFail.push_back(result.has_value());
      if (!result) drive.thresholds = sector;
      break;
    default:
      break;
  }
}

// Any NVMe admin command marks the position as NVMe, and BayFile then writes it with NvmeDrive
// alone. For identify, cdw10 chooses the controller or the namespace copy, and only the first
// successful copy of each is kept.
void BayCapture::NoteNvme(int position, const platform::NvmeAdminCommand& command,
                          const DeviceResult& result, std::span<const uint8_t> data) {
  if (position < 0 || position >= 4) return;
  DriveAnswers& drive = drives_[position];
  drive.asked = true;
  drive.nvme = true;
  const std::vector<uint8_t> bytes(data.begin(), data.end());
  if (command.opcode == NVME_ADMIN_IDENTIFY) {
    const bool controller = command.cdw10 == NVME_IDENTIFY_CONTROLLER;
    std::optional<std::vector<uint8_t>>& kept = controller ? drive.controller : drive.nameSpace;
    if (!result && !kept) kept = bytes;
    // The flag tracks the controller identify only: it is set by a failure while no copy is kept
    // and cleared by any success.
    if (result && controller && !drive.controller) drive.nvmeIdentifyFailed = true;
    if (!result && controller) drive.nvmeIdentifyFailed = false;
    return;
  }
  if (command.opcode != NVME_ADMIN_GET_LOG_PAGE) return;
  drive.logFails.push_back(result.has_value());
  // Each log read adds one warning byte, 0 when the read failed or returned no data, so warnings
  // and logFails stay the same length.
  drive.warnings.push_back(result || bytes.empty() ? 0 : bytes[0]);
  if (!result) drive.log = bytes;
}

namespace {

// Reads `bytes` little-endian bytes starting at `offset`, working from the highest byte down; for
// the bytes {0x34, 0x12} it returns 0x1234.
uint64_t Little(const std::vector<uint8_t>& data, std::size_t offset, std::size_t bytes) {
  uint64_t value = 0;
  for (std::size_t b = bytes; b-- > 0;) value = value << 8 | data[offset + b];
  return value;
}

// A text of the identify data, up to its first zero byte, without the blanks that pad it.
std::string Text(const std::vector<uint8_t>& data, std::size_t offset, std::size_t length) {
  std::string text;
  for (std::size_t i = offset; i < offset + length && data[i] != 0; ++i)
    text += static_cast<char>(data[i]);
  // When the text is empty or all blanks, find_last_not_of returns npos, npos + 1 wraps to 0, and
  // the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

// Each block is written only when its data is long enough for every offset it reads, so short data
// leaves those keys out.
ordered_json BayCapture::NvmeDrive(const DriveAnswers& answers) {
  ordered_json nvme = ordered_json::object();
  if (const auto& data = answers.controller; data && data->size() >= 72) {
    nvme["model"] = Text(*data, 24, 40);
    nvme["serial"] = Text(*data, 4, 20);
    nvme["firmware"] = Text(*data, 64, 8);
  }
  if (const auto& data = answers.nameSpace; data && data->size() >= 384) {
    nvme["namespaceBlocks"] = Little(*data, 0, 8);
    // The format index is the low nibble of byte 26 plus its bits 5 and 6 moved down to bits 4 and
    // 5. For example, 0x21 gives 0x01 | 0x10 = 17, and the size byte is read at 128 + 68 + 2 =
    // 198. The largest index, 63, reads byte 382, which is within the 384 checked above.
    const unsigned format = ((*data)[26] & 0x0F) | (((*data)[26] >> 1) & 0x30);
    const unsigned lbads = (*data)[128 + 4 * format + 2];
    // Only sizes from 2^9 to 2^16 are written, the same 512 to 65536 range that ReadNvme accepts
    // for blockBytes.
    if (lbads >= 9 && lbads <= 16) nvme["blockBytes"] = 1u << lbads;
  }
  if (!answers.warnings.empty()) {
    bool same = true;
    // If every read gave the same warning, one number is written; otherwise the whole list is
    // written. {0, 0} gives 0 and {0, 4} gives [0, 4], matching the single-or-list form that
    // Sequence reads.
    for (uint8_t warning : answers.warnings) same = same && warning == answers.warnings.front();
    nvme["criticalWarning"] =
        same ? ordered_json(answers.warnings.front()) : ordered_json(answers.warnings);
  }
  if (const auto& log = answers.log; log && log->size() >= 176) {
    nvme["temperatureKelvin"] = Little(*log, 1, 2);
    nvme["availableSpare"] = (*log)[3];
    nvme["spareThreshold"] = (*log)[4];
    nvme["percentageUsed"] = (*log)[5];
    nvme["mediaErrors"] = Little(*log, 160, 8);
    nvme["powerOnHours"] = Little(*log, 128, 8);
  }
  if (answers.nvmeIdentifyFailed) nvme["identifyFails"] = true;
  bool anyLogFailed = false;
  for (bool failed : answers.logFails) anyLogFailed = anyLogFailed || failed;
  if (anyLogFailed) nvme["logFails"] = answers.logFails;
  return nvme;
}

std::vector<std::string> BayCapture::LogicalDriveStrings() {
  // Only the last listing is kept, and BayFile writes volumes in its order.
  roots_ = real_->LogicalDriveStrings();
  return roots_;
}

bool BayCapture::DiskFreeSpace(const std::string& root, platform::FreeSpace& space) {
  bool answered = real_->DiskFreeSpace(root, space);
  // Each root keeps the outcome of its latest measure. A failure overwrites the flag but leaves
  // space as the last successful answer, or the default FreeSpace if none succeeded.
  VolumeAnswers& volume = volumes_[root];
  volume.measured = true;
  volume.failed = !answered;
  if (answered) volume.space = space;
  return answered;
}

ordered_json BayCapture::BayFile(const std::map<std::string, int>& volumeDrives) const {
  ordered_json bay;
  bay["platform"] = PlatformId();
  // The driver keys are written only for platform 1; ReadBay refuses NVMe drives on that platform.
  if (PlatformId() == 1) {
    bay["smartvsd"] = !driverRefused_;
    if (version_) bay["deviceMap"] = version_->bIDEDeviceMap;
    if (versionAsked_ && !version_) bay["versionFails"] = true;
  }
  ordered_json drives = ordered_json::array();
  for (int index = 0; index < 4; ++index) {
    const DriveAnswers& answers = drives_[index];
    // Positions that were never asked are left out, so the list can have gaps.
    if (!answers.asked) continue;
    ordered_json drive;
    drive["index"] = index;
    // NVMe takes precedence over atapi, since a position marked nvme is described by NvmeDrive
    // alone.
    drive["type"] = answers.nvme ? "nvme" : answers.atapi ? "atapi" : "ata";
    if (answers.openRefused) drive["open"] = false;
    if (answers.nvme) {
      drive["nvme"] = NvmeDrive(answers);
      drives.push_back(drive);
      continue;
    }
    // A kept identify sector is written in preference to its failure flag, because ReadDrive
    // replays one of the two.
    if (answers.identify)
      drive["identifyHex"] = HexText(*answers.identify);
    else if (answers.identifyFailed)
      drive["identifyFails"] = true;
    if (answers.smartAsked) {
      ordered_json smart = ordered_json::object();
      PutFailures(smart, "enableFails", answers.enableFails);
      if (!answers.status.empty()) smart["status"] = answers.status;
      if (answers.values) smart["valuesHex"] = HexText(*answers.values);
      if (answers.thresholds) smart["thresholdsHex"] = HexText(*answers.thresholds);
      PutFailures(smart, "readValuesFails", answers.valuesFail);
      PutFailures(smart, "readThresholdsFails", answers.thresholdsFail);
      drive["smart"] = smart;
    }
    drives.push_back(drive);
  }
  bay["drives"] = drives;
  ordered_json volumes = ordered_json::array();
  // Volumes come from the last drive listing. A root that was measured but is not in that listing
  // is not written, and a listed root that was never measured is written without sizes.
  for (const std::string& root : roots_) {
    ordered_json volume;
    volume["root"] = root;
    if (auto found = volumeDrives.find(root); found != volumeDrives.end())
      volume["drive"] = found->second;
    if (auto measured = volumes_.find(root); measured != volumes_.end()) {
      volume["totalBytes"] = measured->second.space.totalBytes;
      volume["freeBytes"] = measured->second.space.totalFreeBytes;
      if (measured->second.failed) volume["freeSpaceFails"] = true;
    }
    volumes.push_back(volume);
  }
  bay["volumes"] = volumes;
  return bay;
}

}  // namespace dv::sim

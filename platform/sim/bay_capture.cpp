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
  bool any = false;
  for (bool fail : fails) any = any || fail;
  if (any) object[key] = fails;
}

}  // namespace

class BayCapture::Channel : public platform::DeviceChannel {
 public:
  // `position` is the drive the channel serves, or -1 for a channel shared by all positions,
  // whose commands name their drive.
  Channel(BayCapture& owner, std::unique_ptr<platform::DeviceChannel> real, int position)
      : DeviceChannel(real->device()), owner_(owner), real_(std::move(real)), position_(position) {}

  DeviceResult Ata(const AtaCommand& command, Sector& sector, AtaRegisters& returned) override {
    DeviceResult result = real_->Ata(command, sector, returned);
    owner_.Note(position_ >= 0 ? position_ : command.position, command, result, sector, returned);
    return result;
  }
  DeviceResult NvmeAdmin(const platform::NvmeAdminCommand& command, std::span<uint8_t> data,
                         uint32_t& result) override {
    return real_->NvmeAdmin(command, data, result);
  }
  DeviceResult DriverVersion(platform::SmartDriverVersion& version) override {
    DeviceResult result = real_->DriverVersion(version);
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
  const bool drive =
      target.kind == ChannelTarget::Kind::PhysicalDrive && target.index >= 0 && target.index < 4;
  if (drive && opened.fault.kind != platform::FaultKind::NoDeviceListed) {
    drives_[target.index].asked = true;
    if (!opened) drives_[target.index].openRefused = true;
  }
  if (target.kind == ChannelTarget::Kind::SmartDriver && !opened) driverRefused_ = true;
  if (!opened || (!drive && target.kind != ChannelTarget::Kind::SmartDriver)) return opened;
  return {std::make_unique<Channel>(*this, std::move(opened.channel), drive ? target.index : -1),
          {}};
}

void BayCapture::Note(int position, const AtaCommand& command, const DeviceResult& result,
                      const Sector& sector, const AtaRegisters& returned) {
  if (position < 0 || position >= 4) return;
  DriveAnswers& drive = drives_[position];
  drive.asked = true;
  const platform::AtaRegisters& regs = command.registers;
  if (regs.command == ATA_IDENTIFY_DEVICE || regs.command == ATA_IDENTIFY_PACKET_DEVICE) {
    if (result) {
      drive.identifyFailed = !drive.identify;
    } else if (!drive.identify) {
      drive.identify = sector;
      drive.identifyFailed = false;
      drive.atapi = regs.command == ATA_IDENTIFY_PACKET_DEVICE;
    }
    return;
  }
  if (regs.command != ATA_SMART_CMD) return;
  drive.smartAsked = true;
  switch (regs.features) {
    case SMART_ENABLE_OPERATIONS:
      drive.enableFails.push_back(result.has_value());
      break;
    case SMART_RETURN_STATUS:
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

std::vector<std::string> BayCapture::LogicalDriveStrings() {
  roots_ = real_->LogicalDriveStrings();
  return roots_;
}

bool BayCapture::DiskFreeSpace(const std::string& root, platform::FreeSpace& space) {
  bool answered = real_->DiskFreeSpace(root, space);
  VolumeAnswers& volume = volumes_[root];
  volume.measured = true;
  volume.failed = !answered;
  if (answered) volume.space = space;
  return answered;
}

ordered_json BayCapture::BayFile(const std::map<std::string, int>& volumeDrives) const {
  ordered_json bay;
  bay["platform"] = PlatformId();
  if (PlatformId() == 1) {
    bay["smartvsd"] = !driverRefused_;
    if (version_) bay["deviceMap"] = version_->bIDEDeviceMap;
    if (versionAsked_ && !version_) bay["versionFails"] = true;
  }
  ordered_json drives = ordered_json::array();
  for (int index = 0; index < 4; ++index) {
    const DriveAnswers& answers = drives_[index];
    if (!answers.asked) continue;
    ordered_json drive;
    drive["index"] = index;
    drive["type"] = answers.atapi ? "atapi" : "ata";
    if (answers.openRefused) drive["open"] = false;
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

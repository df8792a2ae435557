#include "platform/sim/sim_platform.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace dv::sim {
namespace {

using platform::ChannelTarget;

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// The two S.M.A.R.T. data sectors are laid out as the standard has them: a revision word, 30
// entries of 12 bytes, and a checksum in the last byte.
std::array<uint8_t, 512> ValueSector(const SimSmart& smart) {
  std::array<uint8_t, 512> sector{};
  sector[0] = 0x10;
  for (std::size_t i = 0; i < smart.attributes.size(); ++i) {
    const SimAttribute& a = smart.attributes[i];
    uint8_t* entry = &sector[2 + 12 * i];
    entry[0] = a.id;
    entry[1] = static_cast<uint8_t>(a.flags & 0xFF);
    entry[2] = static_cast<uint8_t>(a.flags >> 8);
    entry[3] = a.value;
    entry[4] = a.worst;
    for (int b = 0; b < 6; ++b) entry[5 + b] = static_cast<uint8_t>(a.raw >> (8 * b));
  }
  uint8_t sum = 0;
  for (std::size_t i = 0; i < 511; ++i) sum = static_cast<uint8_t>(sum + sector[i]);
  sector[511] = static_cast<uint8_t>(-sum);
  return sector;
}

std::array<uint8_t, 512> ThresholdSector(const SimSmart& smart) {
  std::array<uint8_t, 512> sector{};
  sector[0] = 0x10;
  for (std::size_t i = 0; i < smart.attributes.size(); ++i) {
    sector[2 + 12 * i] = smart.attributes[i].id;
    sector[2 + 12 * i + 1] = smart.attributes[i].threshold;
  }
  uint8_t sum = 0;
  for (std::size_t i = 0; i < 511; ++i) sum = static_cast<uint8_t>(sum + sector[i]);
  sector[511] = static_cast<uint8_t>(-sum);
  return sector;
}

// Writes an answer: the 16-byte header (buffer size, clean driver status) and the data behind it.
bool PutAnswer(std::span<uint8_t> out, std::span<const uint8_t> data) {
  if (out.size() < SENDCMDOUT_HEADER_SIZE + data.size()) return false;
  std::memset(out.data(), 0, SENDCMDOUT_HEADER_SIZE);
  uint32_t size = static_cast<uint32_t>(data.size());
  std::memcpy(out.data(), &size, sizeof size);
  if (!data.empty()) std::memcpy(out.data() + SENDCMDOUT_HEADER_SIZE, data.data(), data.size());
  return true;
}

}  // namespace

class SimPlatform::Channel : public platform::DeviceChannel {
 public:
  Channel(SimPlatform& owner, ChannelTarget target) : owner_(owner), target_(std::move(target)) {}

  bool Control(uint32_t code, std::span<const uint8_t> in, std::span<uint8_t> out) override {
    LoggedRequest entry;
    entry.target = target_.Name();
    entry.controlCode = code;
    entry.input.assign(in.begin(),
                       in.begin() + std::min<std::size_t>(in.size(), SENDCMDIN_HEADER_SIZE));
    entry.outputLength = out.size();
    entry.succeeded =
        target_.kind != ChannelTarget::Kind::Vwin32 && owner_.Answer(target_, code, in, out);
    owner_.Record(std::move(entry));
    return owner_.log_.back().succeeded;
  }

  bool DosIoctl(DIOC_REGISTERS& registers, DRIVE_MAP_INFO& answer) override {
    LoggedRequest entry;
    entry.target = target_.Name();
    entry.controlCode = VWIN32_DIOC_DOS_IOCTL;
    entry.registers = registers;
    entry.succeeded =
        target_.kind == ChannelTarget::Kind::Vwin32 && owner_.AnswerDriveMap(registers, answer);
    owner_.Record(std::move(entry));
    return owner_.log_.back().succeeded;
  }

 private:
  SimPlatform& owner_;
  ChannelTarget target_;
};

std::string LoggedRequest::TraceLine() const {
  std::string line = target + " " + Hex(controlCode);
  if (controlCode == VWIN32_DIOC_DOS_IOCTL)
    return line + " EBX=" + Hex(registers.reg_EBX) + " ECX=" + Hex(registers.reg_ECX);
  if (!input.empty()) line += ' ';
  for (uint8_t byte : input) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", byte);
    line += digits;
  }
  return line;
}

SimPlatform::SimPlatform(SimBay bay) : bay_(std::move(bay)) {
  for (std::size_t i = 0; i < bay_.volumes.size(); ++i) {
    const std::string& root = bay_.volumes[i].root;
    volumeByRoot_.emplace(root, i);  // the first of a root listed twice answers, as before
    int letter = root.empty() ? 0 : std::tolower(static_cast<unsigned char>(root[0]));
    if (letter >= 'a' && letter <= 'z' && !volumeByLetter_[letter - 'a'])
      volumeByLetter_[letter - 'a'] = i;
  }
}

bool SimPlatform::SetTraceFile(const std::string& path) {
  trace_.open(path, std::ios::out | std::ios::trunc);
  return trace_.is_open();
}

void SimPlatform::ClearLogs() {
  log_.clear();
  opens_.clear();
  failedOpens_.clear();
}

void SimPlatform::Record(LoggedRequest entry) {
  if (trace_.is_open()) trace_ << entry.TraceLine() << '\n' << std::flush;
  log_.push_back(std::move(entry));
}

SimVolume* SimPlatform::FindVolume(const std::string& root) {
  auto found = volumeByRoot_.find(root);
  return found == volumeByRoot_.end() ? nullptr : &bay_.volumes[found->second];
}

std::unique_ptr<platform::DeviceChannel> SimPlatform::OpenChannel(const ChannelTarget& target) {
  bool opens = false;
  switch (target.kind) {
    case ChannelTarget::Kind::SmartDriver:
      opens = bay_.platform == 1 && bay_.smartvsd;
      break;
    case ChannelTarget::Kind::Vwin32:
      opens = bay_.platform == 1;
      break;
    case ChannelTarget::Kind::PhysicalDrive:
      opens = bay_.platform == 2 && target.index >= 0 && target.index < 4 &&
              bay_.drives[target.index] && bay_.drives[target.index]->open;
      break;
    case ChannelTarget::Kind::Volume:
      opens = bay_.platform == 2 && FindVolume(target.root) != nullptr;
      break;
  }
  (opens ? opens_ : failedOpens_).push_back(target.Name());
  if (!opens) return nullptr;
  return std::make_unique<Channel>(*this, target);
}

bool SimPlatform::Answer(const ChannelTarget& target, uint32_t code, std::span<const uint8_t> in,
                         std::span<uint8_t> out) {
  if (code == SMART_GET_VERSION) {
    if (bay_.versionFails || out.size() < sizeof(GETVERSIONOUTPARAMS)) return false;
    GETVERSIONOUTPARAMS version{};
    version.bVersion = 1;
    version.bRevision = 1;
    version.bIDEDeviceMap = bay_.deviceMap;
    version.fCapabilities = 7;  // ATA identify, ATAPI identify, S.M.A.R.T. commands
    std::memcpy(out.data(), &version, sizeof version);
    return true;
  }
  if ((code != SMART_SEND_DRIVE_COMMAND && code != SMART_RCV_DRIVE_DATA) ||
      in.size() < SENDCMDIN_HEADER_SIZE)
    return false;
  SENDCMDINPARAMS request{};
  std::memcpy(&request, in.data(), SENDCMDIN_HEADER_SIZE);
  const IDEREGS& regs = request.irDriveRegs;

  // Which drive the request reaches depends on the channel, not on what the request claims,
  // except on the shared driver channel, which picks the drive by its number.
  int index = -1;
  if (target.kind == ChannelTarget::Kind::SmartDriver)
    index = request.bDriveNumber;
  else if (target.kind == ChannelTarget::Kind::PhysicalDrive)
    index = target.index;
  else if (const SimVolume* volume = FindVolume(target.root); volume && volume->drive)
    index = *volume->drive;
  if (index < 0 || index > 3 || !bay_.drives[index]) return false;
  SimDrive& drive = *bay_.drives[index];

  if (regs.bCommandReg == ATA_IDENTIFY_DEVICE || regs.bCommandReg == ATA_IDENTIFY_PACKET_DEVICE) {
    bool matches = (regs.bCommandReg == ATA_IDENTIFY_PACKET_DEVICE) == drive.atapi;
    if (code != SMART_RCV_DRIVE_DATA || !matches || drive.identifyFails) return false;
    return PutAnswer(out, drive.identify);
  }
  // A drive aborts a S.M.A.R.T. command that lacks the signature in the cylinder registers.
  if (regs.bCommandReg != ATA_SMART_CMD || regs.bCylLowReg != SMART_CYL_LOW ||
      regs.bCylHighReg != SMART_CYL_HI || !drive.smart)
    return false;
  SimSmart& smart = *drive.smart;
  switch (regs.bFeaturesReg) {
    case SMART_ENABLE_OPERATIONS:
      if (code != SMART_SEND_DRIVE_COMMAND || smart.enableFails.Next()) return false;
      return PutAnswer(out, {});
    case SMART_DISABLE_OPERATIONS:
      return code == SMART_SEND_DRIVE_COMMAND && PutAnswer(out, {});
    case SMART_RETURN_STATUS: {
      if (code != SMART_SEND_DRIVE_COMMAND) return false;
      const StatusAnswer answer = smart.status.Next();
      if (answer.fails) return false;
      IDEREGS returned = regs;
      returned.bCylLowReg = answer.cylLow;
      returned.bCylHighReg = answer.cylHigh;
      returned.bCommandReg = 0x50;  // status register: drive ready, no error
      return PutAnswer(out, {reinterpret_cast<const uint8_t*>(&returned), sizeof returned});
    }
    case SMART_READ_ATTRIBUTE_VALUES:
      if (code != SMART_RCV_DRIVE_DATA || smart.readValuesFails.Next()) return false;
      return PutAnswer(out, ValueSector(smart));
    case SMART_READ_ATTRIBUTE_THRESHOLDS:
      if (code != SMART_RCV_DRIVE_DATA || smart.readThresholdsFails.Next()) return false;
      return PutAnswer(out, ThresholdSector(smart));
    default:
      return false;
  }
}

bool SimPlatform::AnswerDriveMap(DIOC_REGISTERS& registers, DRIVE_MAP_INFO& answer) {
  // The request reaches the system; whether it worked is told by the carry flag.
  registers.reg_Flags |= CARRY_FLAG;
  uint32_t category = (registers.reg_ECX >> 8) & 0xFF;
  if (registers.reg_EAX != 0x440D || (registers.reg_ECX & 0xFF) != 0x6F ||
      (category != 0x48 && category != 0x08))
    return true;
  // EBX is the drive number of the DOS call: a = 1, b = 2, …; the first volume of that letter
  // answers.
  if (registers.reg_EBX < 1 || registers.reg_EBX > 26) return true;
  const std::optional<std::size_t> index = volumeByLetter_[registers.reg_EBX - 1];
  if (!index) return true;
  const SimVolume& volume = bay_.volumes[*index];
  bool refused = category == 0x48 ? volume.driveMap48Fails : volume.driveMap08Fails;
  if (refused || !volume.biosUnit) return true;
  answer.dmiInfoLength = sizeof(DRIVE_MAP_INFO);
  answer.dmiInt13Unit = static_cast<uint8_t>(*volume.biosUnit);
  registers.reg_Flags &= ~CARRY_FLAG;
  return true;
}

std::vector<std::string> SimPlatform::LogicalDriveStrings() {
  std::vector<std::string> roots;
  for (const SimVolume& volume : bay_.volumes) roots.push_back(volume.root);
  return roots;
}

bool SimPlatform::DiskFreeSpace(const std::string& root, platform::FreeSpace& space) {
  SimVolume* volume = FindVolume(root);
  if (!volume || volume->freeSpaceFails.Next()) return false;
  space.totalBytes = volume->totalBytes;
  space.totalFreeBytes = volume->freeBytes.Next();
  return true;
}

}  // namespace dv::sim

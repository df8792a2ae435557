/*
 * Answers every device request of the platform interface from a SimBay and logs each one.
 * OpenChannel decides from the target's kind and the bay's platform number whether a channel
 * opens, records the attempt, and hands out a Channel that keeps a reference back to this
 * SimPlatform. Each Channel call is routed to AnswerAta, AnswerNvme, AnswerVersion or
 * AnswerDriveMap, which find the drive through DriveFor and take the next entry of the bay's
 * AnswerSequence lists. Record or RecordNvme then appends a LoggedRequest and, when a trace file
 * is open, writes its line. The lookup tables built in the constructor hold indices into
 * bay_.volumes, so the volume list must keep its order and size afterwards.
 */
#include "platform/sim/sim_platform.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/hex_text.h"

namespace dv::sim {
namespace {

using platform::AtaCommand;
using platform::AtaData;
using platform::AtaRegisters;
using platform::ChannelTarget;
using platform::DeviceFault;
using platform::DeviceResult;
using platform::FaultKind;

// Upper-case hex with a 0x prefix, e.g. 255 gives "0xFF"; 16 chars hold "0x", eight digits and the
// terminator.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// The two S.M.A.R.T. data sectors are laid out as the standard has them: a revision word, 30
// entries of 12 bytes, and a checksum in the last byte.
Sector ValueSector(const SimSmart& smart) {
  Sector sector{};
  // The revision word is 0x0010, stored low byte first; byte 1 stays zero.
  sector[0] = 0x10;
  // Entry i starts at byte 2 + 12 * i, e.g. the third attribute at byte 26; entries beyond the
  // attribute count stay zero.
  for (std::size_t i = 0; i < smart.attributes.size(); ++i) {
    const SimAttribute& a = smart.attributes[i];
    uint8_t* entry = &sector[2 + 12 * i];
    entry[0] = a.id;
    // Flags go low byte first, e.g. 0x0033 gives 0x33 then 0x00.
    entry[1] = static_cast<uint8_t>(a.flags & 0xFF);
    entry[2] = static_cast<uint8_t>(a.flags >> 8);
    entry[3] = a.value;
    entry[4] = a.worst;
    // Only the low 48 bits of raw fit in the six bytes, least significant first; byte 11 of the
    // entry stays zero.
    for (int b = 0; b < 6; ++b) entry[5 + b] = static_cast<uint8_t>(a.raw >> (8 * b));
  }
  // The checksum makes all 512 bytes sum to zero mod 256: if bytes 0 to 510 sum to 0x2A, byte 511
  // becomes 0xD6.
  uint8_t sum = 0;
  for (std::size_t i = 0; i < 511; ++i) sum = static_cast<uint8_t>(sum + sector[i]);
  sector[511] = static_cast<uint8_t>(-sum);
  return sector;
}

// Same layout as the value sector, but each entry holds only the id and the threshold; the
// checksum is computed the same way.
Sector ThresholdSector(const SimSmart& smart) {
  Sector sector{};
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

// The identify and log data an NVMe drive of the bay returns, laid out as the controller sends
// them: texts in ASCII padded with blanks, numbers little-endian.
void PutNvmeText(std::span<uint8_t> data, std::size_t offset, std::size_t length,
                 const std::string& text) {
  // A shorter text is padded with blanks and a longer one cut to `length`, e.g. firmware "1.0" in
  // 8 bytes gives "1.0" and five blanks.
  for (std::size_t i = 0; i < length; ++i)
    data[offset + i] = static_cast<uint8_t>(i < text.size() ? text[i] : ' ');
}

void PutLittle(std::span<uint8_t> data, std::size_t offset, uint64_t value, std::size_t bytes) {
  // Writes the low `bytes` bytes of value, least significant first; the span must reach offset +
  // bytes.
  for (std::size_t b = 0; b < bytes; ++b) data[offset + b] = static_cast<uint8_t>(value >> (8 * b));
}

// Serial at bytes 4 to 23, model at 24 to 63, firmware at 64 to 71, and the namespace count as
// four bytes at 516.
void FillIdentifyController(const SimNvme& nvme, std::span<uint8_t> data) {
  PutNvmeText(data, 4, 20, nvme.serial);
  PutNvmeText(data, 24, 40, nvme.model);
  PutNvmeText(data, 64, 8, nvme.firmware);
  PutLittle(data, 516, 1, 4);  // NN: one namespace
}

void FillIdentifyNamespace(const SimNvme& nvme, std::span<uint8_t> data) {
  // All three eight-byte counts at 0, 8 and 16 get the same block count.
  for (std::size_t offset : {0u, 8u, 16u}) PutLittle(data, offset, nvme.namespaceBlocks, 8);
  // One LBA format, the current one: its data size as a power of two in bits 23-16.
  data[128 + 2] = static_cast<uint8_t>(std::countr_zero(nvme.blockBytes));
}

// The warning is passed in because the caller has already taken it from its AnswerSequence; the
// 16-byte counters at 128 and 160 get only their low 8 bytes, the rest stay zero from the caller's
// fill.
void FillHealthLog(const SimNvme& nvme, uint8_t criticalWarning, std::span<uint8_t> data) {
  data[0] = criticalWarning;
  PutLittle(data, 1, nvme.temperatureKelvin, 2);
  data[3] = nvme.availableSpare;
  data[4] = nvme.spareThreshold;
  data[5] = nvme.percentageUsed;
  PutLittle(data, 128, nvme.powerOnHours, 8);
  PutLittle(data, 160, nvme.mediaErrors, 8);
}

}  // namespace

// Holds a reference to its SimPlatform, which must outlive it; every call is logged whether it is
// answered or refused.
class SimPlatform::Channel : public platform::DeviceChannel {
 public:
  Channel(SimPlatform& owner, ChannelTarget target, platform::Protocol protocol)
      : DeviceChannel(target.Name(), protocol), owner_(owner), target_(std::move(target)) {}

  DeviceResult Ata(const AtaCommand& command, Sector& sector, AtaRegisters& returned) override {
    // A driver-map device takes no drive command; every other channel passes it on.
    DeviceResult result = target_.kind == ChannelTarget::Kind::Vwin32
                              ? DeviceResult(NoSuchRequest("a drive command"))
                              : owner_.AnswerAta(target_, command, sector, returned);
    // DeviceResult is empty on success, so !result is the success flag passed to the log.
    owner_.Record(target_, EncodeAtaCommand(command), !result, command);
    return result;
  }

  DeviceResult NvmeAdmin(const platform::NvmeAdminCommand& command, std::span<uint8_t> data,
                         uint32_t& result) override {
    // Zeroed before anything else, so a refused command also leaves 0.
    result = 0;
    DeviceResult answer = target_.kind == ChannelTarget::Kind::Vwin32
                              ? DeviceResult(NoSuchRequest("a drive command"))
                              : owner_.AnswerNvme(target_, command, data);
    owner_.RecordNvme(target_, command, !answer);
    return answer;
  }

  DeviceResult DriverVersion(platform::SmartDriverVersion& version) override {
    DeviceResult result = target_.kind == ChannelTarget::Kind::Vwin32
                              ? DeviceResult(NoSuchRequest("the driver version"))
                              : owner_.AnswerVersion(target_, version);
    owner_.Record(target_, EncodeVersionRequest(), !result);
    return result;
  }

  // The reverse of the other calls: only a Vwin32 channel answers. On failure int13Unit is left as
  // it was.
  DeviceResult DriveMapUnit(char letter, uint8_t category, uint8_t& int13Unit) override {
    bool answered = target_.kind == ChannelTarget::Kind::Vwin32 &&
                    owner_.AnswerDriveMap(letter, category, int13Unit);
    owner_.Record(target_, EncodeDriveMapRequest(letter, category), answered);
    if (answered) return std::nullopt;
    return DeviceFault{FaultKind::NoSuchDevice, device(), "the drive map has no unit for it"};
  }

 private:
  SimPlatform& owner_;
  ChannelTarget target_;
};

// NVMe lines use lower-case hex; the others use Hex, and a DOS IOCTL shows EBX and ECX in place of
// request bytes.
std::string LoggedRequest::TraceLine() const {
  if (nvmeCommand) {
    char text[64];
    std::snprintf(text, sizeof text, " nvme-admin 0x%x 0x%x 0x%x", nvmeCommand->opcode,
                  nvmeCommand->nsid, nvmeCommand->cdw10);
    return target + text;
  }
  std::string line = target + " " + Hex(controlCode);
  if (controlCode == VWIN32_DIOC_DOS_IOCTL)
    return line + " EBX=" + Hex(registers.reg_EBX) + " ECX=" + Hex(registers.reg_ECX);
  if (!input.empty()) line += ' ' + HexText(input);
  return line;
}

// A root listed twice keeps its first index, since emplace does not overwrite. The letter comes
// from the root's first character in either case, so "C:\" and "c:\data" share letter c and the
// first wins; a root that starts with no letter gets no letter entry.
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
  // Truncates, so an earlier trace at the same path is lost.
  trace_.open(path, std::ios::out | std::ios::trunc);
  return trace_.is_open();
}

// Only the logs are cleared; the AnswerSequence positions and the trace file carry on.
void SimPlatform::ClearLogs() {
  log_.clear();
  opens_.clear();
  failedOpens_.clear();
}

bool SimPlatform::Record(const ChannelTarget& target, WindowsRequest request, bool succeeded,
                         std::optional<AtaCommand> command) {
  LoggedRequest entry;
  entry.command = command;
  entry.target = target.Name();
  entry.controlCode = request.controlCode;
  entry.input = std::move(request.input);
  entry.outputLength = request.outputLength;
  entry.registers = request.registers;
  entry.succeeded = succeeded;
  // Flushed line by line so the trace is complete up to the last request even if the run stops.
  if (trace_.is_open()) trace_ << entry.TraceLine() << '\n' << std::flush;
  log_.push_back(std::move(entry));
  return succeeded;
}

void SimPlatform::RecordNvme(const ChannelTarget& target, const platform::NvmeAdminCommand& command,
                             bool succeeded) {
  LoggedRequest entry;
  entry.target = target.Name();
  entry.nvmeCommand = command;
  entry.outputLength = command.dataLength;
  entry.succeeded = succeeded;
  if (trace_.is_open()) trace_ << entry.TraceLine() << '\n' << std::flush;
  log_.push_back(std::move(entry));
}

SimVolume* SimPlatform::FindVolume(const std::string& root) {
  auto found = volumeByRoot_.find(root);
  // The pointer stays valid only while bay_.volumes is not resized.
  return found == volumeByRoot_.end() ? nullptr : &bay_.volumes[found->second];
}

platform::OpenedChannel SimPlatform::OpenChannel(const ChannelTarget& target) {
  bool opens = false;
  FaultKind why = FaultKind::NoSuchDevice;
  // Platform 1 opens the driver and vwin32 channels; platform 2 opens physical drives and volumes.
  // For a physical drive, an empty slot or an index outside 0 to 3 gives NoDeviceListed, while a
  // listed drive whose open flag is false, or any drive on platform 1, gives NoSuchDevice.
  switch (target.kind) {
    case ChannelTarget::Kind::SmartDriver:
      opens = bay_.platform == 1 && bay_.smartvsd;
      break;
    case ChannelTarget::Kind::Vwin32:
      opens = bay_.platform == 1;
      break;
    case ChannelTarget::Kind::PhysicalDrive: {
      const bool listed = target.index >= 0 && target.index < 4 && bay_.drives[target.index];
      opens = bay_.platform == 2 && listed && bay_.drives[target.index]->open;
      if (!listed) why = FaultKind::NoDeviceListed;
      break;
    }
    case ChannelTarget::Kind::Volume:
      opens = bay_.platform == 2 && FindVolume(target.root) != nullptr;
      break;
  }
  (opens ? opens_ : failedOpens_).push_back(target.Name());
  if (!opens)
    return {nullptr, DeviceFault{why, target.Name(), "the simulated bay does not open it"}};
  // A physical drive's channel speaks its drive's protocol; the others carry ATA commands.
  const bool nvme =
      target.kind == ChannelTarget::Kind::PhysicalDrive && bay_.drives[target.index]->nvme;
  return {std::make_unique<Channel>(*this, target,
                                    nvme ? platform::Protocol::Nvme : platform::Protocol::Ata),
          {}};
}

DeviceResult SimPlatform::AnswerVersion(const ChannelTarget& target,
                                        platform::SmartDriverVersion& version) {
  if (bay_.versionFails)
    return DeviceFault{FaultKind::IoError, target.Name(), "the version request fails"};
  version = {};
  version.bVersion = 1;
  version.bRevision = 1;
  version.bIDEDeviceMap = bay_.deviceMap;
  // The device map is passed through from the bay unchanged.
  version.fCapabilities = 7;  // ATA identify, ATAPI identify, S.M.A.R.T. commands
  return std::nullopt;
}

SimDrive* SimPlatform::DriveFor(const ChannelTarget& target, int position) {
  // Which drive the command reaches depends on the channel, not on what the command claims,
  // except on the shared driver channel, which picks the drive by its position.
  int index = -1;
  // Only the position's low byte counts, so -1 becomes 255 and finds no drive. A volume with no
  // drive leaves index at -1.
  if (target.kind == ChannelTarget::Kind::SmartDriver)
    index = static_cast<uint8_t>(position);
  else if (target.kind == ChannelTarget::Kind::PhysicalDrive)
    index = target.index;
  else if (const SimVolume* volume = FindVolume(target.root); volume && volume->drive)
    index = *volume->drive;
  if (index < 0 || index > 3 || !bay_.drives[index]) return nullptr;
  return &*bay_.drives[index];
}

DeviceResult SimPlatform::AnswerAta(const ChannelTarget& target, const AtaCommand& command,
                                    Sector& sector, AtaRegisters& returned) {
  auto refused = [&target](FaultKind kind, const char* why) {
    return DeviceFault{kind, target.Name(), why};
  };
  SimDrive* found = DriveFor(target, command.position);
  if (!found) return refused(FaultKind::NoSuchDevice, "no drive answers there");
  SimDrive& drive = *found;
  if (drive.nvme) return refused(FaultKind::NotThisProtocol, "an NVMe drive takes no ATA commands");
  const AtaRegisters& regs = command.registers;
  const bool dataIn = command.data == AtaData::In;

  // Checked in this order: power mode, identify, then S.M.A.R.T.; anything else is aborted.
  if (regs.command == ATA_CHECK_POWER_MODE) {
    if (dataIn || !command.returnsRegisters)
      return refused(FaultKind::DeviceAborted, "the drive aborts the command");
    // The sector count tells the mode; a drive in sleep mode answers nothing until it is reset.
    uint8_t count = 0xFF;
    switch (drive.powerMode.Next()) {
      case SimPowerMode::Active:
        count = 0xFF;
        break;
      case SimPowerMode::Idle:
        count = 0x80;
        break;
      case SimPowerMode::Standby:
        count = 0x00;
        break;
      case SimPowerMode::Sleep:
        return refused(FaultKind::DeviceAborted, "the drive is asleep");
    }
    returned = regs;
    returned.count = count;
    returned.command = 0x50;  // status register: drive ready, no error
    return std::nullopt;
  }

  if (regs.command == ATA_IDENTIFY_DEVICE || regs.command == ATA_IDENTIFY_PACKET_DEVICE) {
    // An ATA drive aborts IDENTIFY PACKET DEVICE and an ATAPI drive aborts IDENTIFY DEVICE.
    bool matches = (regs.command == ATA_IDENTIFY_PACKET_DEVICE) == drive.atapi;
    if (!dataIn || !matches || drive.identifyFails)
      return refused(FaultKind::DeviceAborted, "the drive aborts the identify command");
    // The identify sector goes out exactly as stored in the bay.
    sector = drive.identify;
    return std::nullopt;
  }
  // A drive aborts a S.M.A.R.T. command that lacks the signature in the cylinder registers.
  if (regs.command != ATA_SMART_CMD || regs.lbaMid != SMART_CYL_LOW ||
      regs.lbaHigh != SMART_CYL_HI || !drive.smart)
    return refused(FaultKind::DeviceAborted, "the drive aborts the command");
  SimSmart& smart = *drive.smart;
  // Built once and returned by every refusing case below.
  const DeviceFault aborted = refused(FaultKind::DeviceAborted, "the drive aborts the command");
  switch (regs.features) {
    case SMART_ENABLE_OPERATIONS:
      // The direction check comes first and short-circuits, so a command sent the wrong way does
      // not use up an entry of the list.
      if (dataIn || smart.enableFails.Next()) return aborted;
      return std::nullopt;
    case SMART_DISABLE_OPERATIONS:
      if (dataIn) return aborted;
      return std::nullopt;
    case SMART_RETURN_STATUS: {
      if (dataIn) return aborted;
      // The caller reads the result from the two cylinder registers; the bay's default answer
      // gives 0x4F and 0xC2.
      const StatusAnswer answer = smart.status.Next();
      if (answer.fails) return aborted;
      returned = regs;
      returned.lbaMid = answer.cylLow;
      returned.lbaHigh = answer.cylHigh;
      returned.command = 0x50;  // status register: drive ready, no error
      return std::nullopt;
    }
    case SMART_READ_ATTRIBUTE_VALUES:
      if (!dataIn || smart.readValuesFails.Next()) return aborted;
      // A captured sector goes out verbatim; its checksum is not recomputed.
      sector = smart.valuesSector ? *smart.valuesSector : ValueSector(smart);
      return std::nullopt;
    case SMART_READ_ATTRIBUTE_THRESHOLDS:
      if (!dataIn || smart.readThresholdsFails.Next()) return aborted;
      sector = smart.thresholdsSector ? *smart.thresholdsSector : ThresholdSector(smart);
      return std::nullopt;
    default:
      return aborted;
  }
}

DeviceResult SimPlatform::AnswerNvme(const ChannelTarget& target,
                                     const platform::NvmeAdminCommand& command,
                                     std::span<uint8_t> data) {
  auto refused = [&target](FaultKind kind, const char* why) {
    return DeviceFault{kind, target.Name(), why, platform::Protocol::Nvme};
  };
  SimDrive* drive = DriveFor(target, command.position);
  if (!drive) return refused(FaultKind::NoSuchDevice, "no drive answers there");
  if (!drive->nvme)
    return refused(FaultKind::NotThisProtocol, "an ATA drive takes no NVMe commands");
  SimNvme& nvme = *drive->nvme;
  const DeviceFault aborted =
      refused(FaultKind::DeviceAborted, "the controller aborts the command");
  // A buffer shorter than dataLength is refused before anything is written; otherwise the whole
  // span is zeroed, including bytes past dataLength.
  if (data.size() < command.dataLength) return aborted;
  std::fill(data.begin(), data.end(), 0);
  // Any nonzero CDW11 to CDW15 makes every command below abort.
  const bool onlyCdw10 = command.cdw11 == 0 && command.cdw12 == 0 && command.cdw13 == 0 &&
                         command.cdw14 == 0 && command.cdw15 == 0;
  if (command.opcode == NVME_ADMIN_IDENTIFY && onlyCdw10 &&
      command.dataLength == NVME_IDENTIFY_SIZE) {
    // identifyFails is consulted only after the command has the identify shape.
    if (nvme.identifyFails) return aborted;
    if (command.cdw10 == NVME_IDENTIFY_CONTROLLER && command.nsid == 0) {
      FillIdentifyController(nvme, data);
      return std::nullopt;
    }
    if (command.cdw10 == NVME_IDENTIFY_NAMESPACE && command.nsid == NVME_FIRST_NAMESPACE) {
      FillIdentifyNamespace(nvme, data);
      return std::nullopt;
    }
    return aborted;
  }
  // The health log, whole: the dwords asked for in the upper half of CDW10 match the length.
  const uint32_t wholeLog =
      static_cast<uint32_t>((NVME_HEALTH_LOG_SIZE / 4 - 1) << 16) | NVME_LOG_SMART_HEALTH;
  if (command.opcode == NVME_ADMIN_GET_LOG_PAGE && onlyCdw10 && command.cdw10 == wholeLog &&
      command.dataLength == NVME_HEALTH_LOG_SIZE &&
      (command.nsid == NVME_NSID_ALL || command.nsid == 0)) {
    // Both lists advance with every read, so that their entries line up read for read.
    const uint8_t warning = nvme.criticalWarning.Next();
    // The warning has already been taken, so a failed read still advances both lists.
    if (nvme.logFails.Next()) return aborted;
    FillHealthLog(nvme, warning, data);
    return std::nullopt;
  }
  return aborted;
}

bool SimPlatform::AnswerDriveMap(char letter, uint8_t category, uint8_t& int13Unit) {
  // Each of the two categories has its own failure flag below.
  if (category != 0x48 && category != 0x08) return false;
  // The drive number of the DOS call: a = 1, b = 2, …; the first volume of that letter answers.
  const uint32_t driveNumber = static_cast<uint32_t>(static_cast<uint8_t>(letter)) - 0x60;
  if (driveNumber < 1 || driveNumber > 26) return false;
  const std::optional<std::size_t> index = volumeByLetter_[driveNumber - 1];
  if (!index) return false;
  const SimVolume& volume = bay_.volumes[*index];
  bool refused = category == 0x48 ? volume.driveMap48Fails : volume.driveMap08Fails;
  if (refused || !volume.biosUnit) return false;
  // Only the low byte of the bay's unit number is returned.
  int13Unit = static_cast<uint8_t>(*volume.biosUnit);
  return true;
}

std::vector<std::string> SimPlatform::LogicalDriveStrings() {
  std::vector<std::string> roots;
  // Roots in bay order, a root listed twice appearing twice.
  for (const SimVolume& volume : bay_.volumes) roots.push_back(volume.root);
  return roots;
}

bool SimPlatform::DiskFreeSpace(const std::string& root, platform::FreeSpace& space) {
  SimVolume* volume = FindVolume(root);
  // The failure list is read first and freeBytes only on success, so the two do not line up read
  // for read: with fails [true, false] and free [100, 50], the first call fails and the second
  // reports 100.
  if (!volume || volume->freeSpaceFails.Next()) return false;
  space.totalBytes = volume->totalBytes;
  space.totalFreeBytes = volume->freeBytes.Next();
  return true;
}

}  // namespace dv::sim

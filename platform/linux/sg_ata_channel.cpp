#include "platform/linux/sg_ata_channel.h"

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/ata_pass_through.h"

namespace dv::linuxdev {
namespace {

constexpr uint32_t CAP_ATA_ID_CMD = 1, CAP_ATAPI_ID_CMD = 2, CAP_SMART_CMD = 4;

// The version request is answered by the driver, not the drive: this channel takes identify and
// S.M.A.R.T. commands, and reports an ATA device at the position it was opened for.
bool AnswerVersion(int position, std::span<uint8_t> out) {
  if (out.size() < sizeof(GETVERSIONOUTPARAMS)) return false;
  GETVERSIONOUTPARAMS version{};
  version.bVersion = 1;
  version.bRevision = 1;
  if (position >= 0 && position < 4) version.bIDEDeviceMap = static_cast<uint8_t>(1u << position);
  version.fCapabilities = CAP_ATA_ID_CMD | CAP_ATAPI_ID_CMD | CAP_SMART_CMD;
  std::memcpy(out.data(), &version, sizeof version);
  return true;
}

}  // namespace

std::unique_ptr<SgAtaChannel> SgAtaChannel::Open(const std::string& path, int position,
                                                 FaultLog& faults) {
  // Non-blocking, so that a drive without a medium does not hold the open.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    faults.Record(FaultFromOpenError(path, errno), position);
    return nullptr;
  }
  return std::unique_ptr<SgAtaChannel>(new SgAtaChannel(platform::UniqueFd(fd), path, position, faults));
}

SgAtaChannel::SgAtaChannel(platform::UniqueFd fd, std::string path, int position, FaultLog& faults)
    : fd_(std::move(fd)), path_(std::move(path)), position_(position), faults_(faults) {}

bool SgAtaChannel::Fail(DeviceFault fault) {
  fault.device = path_;
  faults_.Record(std::move(fault), position_);
  return false;
}

bool SgAtaChannel::Control(uint32_t controlCode, std::span<const uint8_t> in,
                           std::span<uint8_t> out) {
  if (controlCode == SMART_GET_VERSION) return AnswerVersion(position_, out);
  auto planned = PlanPassThrough(controlCode, in, out.size());
  if (auto* fault = std::get_if<DeviceFault>(&planned)) return Fail(std::move(*fault));
  const PassThroughPlan& plan = std::get<PassThroughPlan>(planned);

  std::array<uint8_t, SECTOR_SIZE> sector{};
  std::array<uint8_t, 32> sense{};
  std::array<uint8_t, 16> cdb = plan.cdb;
  sg_io_hdr_t io{};
  io.interface_id = 'S';
  io.cmdp = cdb.data();
  io.cmd_len = static_cast<unsigned char>(cdb.size());
  io.sbp = sense.data();
  io.mx_sb_len = static_cast<unsigned char>(sense.size());
  io.timeout = ATA_COMMAND_TIMEOUT_MS;
  if (plan.dataIn) {
    io.dxfer_direction = SG_DXFER_FROM_DEV;
    io.dxferp = sector.data();
    io.dxfer_len = static_cast<unsigned>(sector.size());
  } else {
    io.dxfer_direction = SG_DXFER_NONE;
  }
  if (::ioctl(fd_.get(), SG_IO, &io) != 0) return Fail(FaultFromRequestError(path_, errno));

  ScsiOutcome outcome;
  outcome.status = io.status;
  outcome.hostStatus = io.host_status;
  outcome.driverStatus = io.driver_status;
  outcome.residual = io.resid;
  outcome.sense =
      std::span<const uint8_t>(sense.data(), std::min<std::size_t>(io.sb_len_wr, sense.size()));
  auto judged = JudgeOutcome(plan, outcome);
  if (auto* fault = std::get_if<DeviceFault>(&judged)) return Fail(std::move(*fault));
  WriteAnswer(plan, sector, std::get<std::optional<AtaRegisters>>(judged), out);
  return true;
}

}  // namespace dv::linuxdev

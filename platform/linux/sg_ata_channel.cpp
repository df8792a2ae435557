/*
 * Sends one ATA command as SCSI ATA pass-through over the SG_IO ioctl. PlanPassThrough turns the
 * command into a 16-byte CDB and a data direction. The ioctl carries it, with a sector-sized
 * inbound buffer when the plan reads data. JudgeOutcome then turns the SCSI status, host and
 * driver status, residual and sense bytes into either a fault or the returned registers. Faults
 * from the planner or the judge are stamped with this channel's path.
 */
#include "platform/linux/sg_ata_channel.h"

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/linux/ata_pass_through.h"
#include "platform/linux/errno_fault.h"

namespace dv::linuxdev {

std::variant<SgAtaChannel, platform::DeviceFault> SgAtaChannel::Open(const std::string& path) {
  // Non-blocking, so that a drive without a medium does not hold the open.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return FaultFromOpenError(path, errno);
  return SgAtaChannel(platform::UniqueFd(fd), path);
}

SgAtaChannel::SgAtaChannel(platform::UniqueFd fd, std::string path)
    : fd_(std::move(fd)), path_(std::move(path)) {}

std::optional<platform::DeviceFault> SgAtaChannel::Send(const platform::AtaCommand& command,
                                                        Sector& sector,
                                                        platform::AtaRegisters& returned) {
  auto withDevice = [this](DeviceFault fault) {
    fault.device = path_;
    return fault;
  };
  auto planned = PlanPassThrough(command);
  if (auto* fault = std::get_if<DeviceFault>(&planned)) return withDevice(std::move(*fault));
  const PassThroughPlan& plan = std::get<PassThroughPlan>(planned);

  // Data lands in a local buffer and is copied to the caller's sector only after the outcome is
  // judged good, so a failed command leaves sector as it was.
  Sector data{};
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
    io.dxferp = data.data();
    io.dxfer_len = static_cast<unsigned>(data.size());
  } else {
    io.dxfer_direction = SG_DXFER_NONE;
  }
  if (::ioctl(fd_.get(), SG_IO, &io) != 0) return FaultFromRequestError(path_, errno);

  ScsiOutcome outcome;
  outcome.status = io.status;
  outcome.hostStatus = io.host_status;
  outcome.driverStatus = io.driver_status;
  outcome.residual = io.resid;
  outcome.sense =
      std::span<const uint8_t>(sense.data(), std::min<std::size_t>(io.sb_len_wr, sense.size()));
  auto judged = JudgeOutcome(plan, outcome);
  if (auto* fault = std::get_if<DeviceFault>(&judged)) return withDevice(std::move(*fault));
  if (plan.dataIn) sector = data;
  // Registers are copied only when the judge returned some; otherwise returned is left as it was.
  if (const auto& registers = std::get<std::optional<platform::AtaRegisters>>(judged))
    returned = *registers;
  return std::nullopt;
}

}  // namespace dv::linuxdev

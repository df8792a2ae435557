// diskvigil-ata: sends the identify, S.M.A.R.T. and power mode queries of one status check to one
// drive for a monitor that lacks the privilege to, and exits when the monitor is done. It carries
// a file capability (CAP_SYS_RAWIO for ATA pass-through, CAP_SYS_ADMIN for the NVMe admin ioctl,
// CAP_DAC_READ_SEARCH to open a disk the user cannot read), so everything it is given is checked
// before any of that privilege is used: the device against "a whole disk's block device node, or
// an NVMe controller, under /dev", every command against the exact set the monitor sends, all of
// which only read. Each capability is in effect only around the one call that needs it. It keeps
// no state, reads no environment, writes no file, and speaks the frames of ata_helper_protocol.h
// on its standard input and output.
#include <linux/capability.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/linux/ata_helper_protocol.h"
#include "platform/linux/ata_pass_through.h"
#include "platform/linux/helper/block_device_node.h"
#include "platform/linux/helper/process_capabilities.h"
#include "platform/linux/helper_request_check.h"
#include "platform/linux/nvme_admin.h"
#include "platform/linux/sg_ata_channel.h"

namespace dv::linuxdev {
namespace {

const char* kUsage =
    "usage: diskvigil-ata DEVICE\n"
    "Opens DEVICE, the block device of a whole disk or an NVMe controller under /dev, then\n"
    "sends each identify, S.M.A.R.T., power mode or NVMe health query read from stdin to it and\n"
    "writes each answer to stdout, until stdin ends. Run by Diskvigil; docs/linux-drives.md\n"
    "describes the frames and the status codes.\n";

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

void Tell(const std::string& text) {
  std::string line = "diskvigil-ata: " + text + "\n";
  WriteAll(STDERR_FILENO, {reinterpret_cast<const uint8_t*>(line.data()), line.size()});
}

// Answers with `code` and the reason (for the monitor), and tells `text` (the reason, by
// default) on stderr for a person. Returns the code, which ends the run where it is fatal.
int Answer(HelperExit code, const std::string& reason, const std::string& text = {}) {
  auto frame = EncodeHelperAnswer(code, {reinterpret_cast<const uint8_t*>(reason.data()),
                                         std::min(reason.size(), HELPER_MAX_ANSWER_PAYLOAD)});
  Tell(text.empty() ? reason : text);
  if (!WriteAll(STDOUT_FILENO, frame)) return static_cast<int>(HelperExit::AnswerNotWritten);
  return static_cast<int>(code);
}

// Reads up to `size` bytes, stopping early only at the end of the input.
std::size_t ReadFully(uint8_t* into, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(STDIN_FILENO, into + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// The next request, or nothing at the end of the input; a frame that is not a request is
// answered, and its exit code returned, here.
std::variant<std::monostate, platform::AtaCommand, platform::NvmeAdminCommand, int> NextRequest() {
  std::vector<uint8_t> frame(HELPER_FRAME_HEADER_SIZE);
  std::size_t got = ReadFully(frame.data(), frame.size());
  if (got == 0) return std::monostate{};
  frame.resize(got);
  auto size = HelperPayloadSize(frame);
  if (auto* why = std::get_if<std::string>(&size))
    return Answer(HelperExit::MalformedRequest, *why);
  frame.resize(HELPER_FRAME_HEADER_SIZE + std::get<std::size_t>(size));
  got = HELPER_FRAME_HEADER_SIZE +
        ReadFully(frame.data() + HELPER_FRAME_HEADER_SIZE, frame.size() - HELPER_FRAME_HEADER_SIZE);
  frame.resize(got);
  auto decoded = DecodeHelperRequest(frame);
  if (auto* why = std::get_if<std::string>(&decoded))
    return Answer(HelperExit::MalformedRequest, *why);
  if (auto* nvme = std::get_if<platform::NvmeAdminCommand>(&decoded)) return *nvme;
  return std::get<platform::AtaCommand>(decoded);
}

// One ATA command: refused (the run ends) unless it is one the monitor sends, else sent with
// CAP_SYS_RAWIO in effect and answered. The exit code that ends the run, or nothing.
std::optional<int> Serve(SgAtaChannel& channel, const platform::AtaCommand& command) {
  // Refused before the command goes anywhere near the device, and the run ends: whoever sends
  // it is not the monitor.
  if (auto refusal = CheckHelperRequest(command))
    return Answer(HelperExit::CommandRefused, *refusal);
  auto planned = PlanPassThrough(command);
  if (auto* fault = std::get_if<platform::DeviceFault>(&planned))
    return Answer(HelperExit::CommandRefused, fault->detail);
  Sector sector{};
  platform::AtaRegisters returned;
  std::optional<platform::DeviceFault> fault;
  {
    RaisedCapability rawIo(CAP_SYS_RAWIO);
    fault = channel.Send(command, sector, returned);
  }
  if (fault) {
    // The drive's answer to this command; the next one may fare better.
    int code = Answer(HelperExitFor(fault->kind), fault->detail, fault->Text());
    if (code == static_cast<int>(HelperExit::AnswerNotWritten)) return code;
    return std::nullopt;
  }
  std::span<const uint8_t> data;
  if (command.data == platform::AtaData::In) data = sector;
  if (!WriteAll(STDOUT_FILENO, EncodeHelperDone(returned, data)))
    return static_cast<int>(HelperExit::AnswerNotWritten);
  return std::nullopt;
}

// One NVMe admin command, the same way, with CAP_SYS_ADMIN in effect for the ioctl alone.
std::optional<int> Serve(int fd, const std::string& device,
                         const platform::NvmeAdminCommand& command) {
  if (auto refusal = CheckHelperRequest(command))
    return Answer(HelperExit::CommandRefused, *refusal);
  std::vector<uint8_t> data(command.dataLength);
  uint32_t result = 0;
  std::optional<platform::DeviceFault> fault;
  {
    RaisedCapability admin(CAP_SYS_ADMIN);
    fault = SendNvmeAdmin(fd, device, command, data, result);
  }
  if (fault) {
    int code = Answer(HelperExitFor(fault->kind), fault->detail, fault->Text());
    if (code == static_cast<int>(HelperExit::AnswerNotWritten)) return code;
    return std::nullopt;
  }
  if (!WriteAll(STDOUT_FILENO, EncodeHelperNvmeDone(result, data)))
    return static_cast<int>(HelperExit::AnswerNotWritten);
  return std::nullopt;
}

int Run(int argc, char** argv) {
  if (argc != 2 || std::strncmp(argv[1], "--", 2) == 0) {
    std::fputs(kUsage, stderr);
    return Answer(HelperExit::Usage, "wrong arguments");
  }
  const std::string device = argv[1];

  auto refused = [&device](const NodeRefusal& refusal) {
    return Answer(refusal.exit, refusal.reason,
                  device + ": " + (refusal.reason.empty() ? "no such device" : refusal.reason));
  };
  auto located = BlockDeviceNode::Locate(device);
  if (auto* refusal = std::get_if<NodeRefusal>(&located)) return refused(*refusal);
  // Without the capability of its device's commands none can work: say so now rather than
  // after opening the device. An NVMe controller takes admin commands alone.
  const bool controller = std::get<BlockDeviceNode>(located).IsNvmeController();
  if (controller && !CapabilityPermitted(CAP_SYS_ADMIN))
    return refused(
        {HelperExit::PermissionRefused, "it lacks CAP_SYS_ADMIN (its file capability is not set)"});
  if (!controller && !CapabilityPermitted(CAP_SYS_RAWIO))
    return refused(
        {HelperExit::PermissionRefused, "it lacks CAP_SYS_RAWIO (its file capability is not set)"});
  auto opened = std::get<BlockDeviceNode>(located).Open();
  if (auto* refusal = std::get_if<NodeRefusal>(&opened)) return refused(*refusal);
  if (!WriteAll(STDOUT_FILENO, EncodeHelperAnswer(HelperExit::Done, {})))
    return static_cast<int>(HelperExit::AnswerNotWritten);

  SgAtaChannel channel(std::move(std::get<platform::UniqueFd>(opened)), device);
  for (;;) {
    auto next = NextRequest();
    if (std::holds_alternative<std::monostate>(next)) return static_cast<int>(HelperExit::Done);
    if (auto* code = std::get_if<int>(&next)) return *code;
    std::optional<int> ended;
    if (auto* nvme = std::get_if<platform::NvmeAdminCommand>(&next))
      ended = Serve(channel.fd(), device, *nvme);
    else if (controller)
      // A controller is no SCSI device; the kernel would refuse, but nothing is even tried.
      ended = Answer(HelperExit::CommandRefused, "an NVMe controller takes no ATA commands");
    else
      ended = Serve(channel, std::get<platform::AtaCommand>(next));
    if (ended) return *ended;
  }
}

}  // namespace
}  // namespace dv::linuxdev

int main(int argc, char** argv) {
  // Nothing of the caller's world is used: no environment, no inherited descriptor beyond the
  // three standard ones, no privilege beyond the three capabilities, and those not in effect.
  ::clearenv();
  ::close_range(STDERR_FILENO + 1, ~0U, 0);
  ::signal(SIGPIPE, SIG_IGN);
  using namespace dv::linuxdev;
  if (!KeepOnlyCapabilities({CAP_SYS_RAWIO, CAP_SYS_ADMIN, CAP_DAC_READ_SEARCH}))
    return Answer(HelperExit::IoError, "the helper cannot limit its own capabilities");
  return Run(argc, argv);
}

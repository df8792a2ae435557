// diskvigil-ata: sends one identify or S.M.A.R.T. query to one drive for a monitor that lacks the
// privilege to, and exits. It carries a file capability (CAP_SYS_RAWIO for ATA pass-through,
// CAP_DAC_READ_SEARCH to open a disk the user cannot read), so everything it is given is checked
// before any of that privilege is used: the request against the exact set the monitor sends, the
// device against "a whole disk's block device node under /dev". It keeps no state, reads no
// environment, writes no file, and answers on stdout with the exit codes of ata_helper_protocol.h.
#include <linux/capability.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/ata_helper_protocol.h"
#include "platform/linux/ata_pass_through.h"
#include "platform/linux/helper/block_device_node.h"
#include "platform/linux/helper/process_capabilities.h"
#include "platform/linux/helper_request_check.h"
#include "platform/linux/sg_ata_channel.h"

namespace dv::linuxdev {
namespace {

const char* kUsage =
    "usage: diskvigil-ata DEVICE < REQUEST\n"
    "       diskvigil-ata --open DEVICE\n"
    "Sends one identify or S.M.A.R.T. query, read from stdin, to DEVICE, the block device of a\n"
    "whole disk under /dev, and writes the answer to stdout; with --open only opens DEVICE and\n"
    "closes it. Run by Diskvigil; docs/linux-drives.md describes the request, the answer and\n"
    "the exit codes.\n";

bool WriteAll(int fd, const void* data, std::size_t size) {
  auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Ends with `code`: the reason as one line on stdout for the monitor, and `text` (the reason, by
// default) on stderr for a person.
int Finish(HelperExit code, const std::string& reason, std::string text = {}) {
  std::string line = reason + "\n";
  WriteAll(STDOUT_FILENO, line.data(), line.size());
  text = "diskvigil-ata: " + (text.empty() ? reason : text) + "\n";
  WriteAll(STDERR_FILENO, text.data(), text.size());
  return static_cast<int>(code);
}

// Reads stdin to its end, but never more than one byte past a request.
std::vector<uint8_t> ReadRequest() {
  std::vector<uint8_t> bytes(ATA_HELPER_REQUEST_SIZE + 1);
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(STDIN_FILENO, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

int Run(int argc, char** argv) {
  bool openOnly = argc == 3 && std::strcmp(argv[1], ATA_HELPER_OPEN_OPTION) == 0;
  if (!openOnly && (argc != 2 || std::strncmp(argv[1], "--", 2) == 0)) {
    std::fputs(kUsage, stderr);
    return Finish(HelperExit::Usage, "wrong arguments");
  }
  std::string device = argv[openOnly ? 2 : 1];

  // The request first: a refused one never gets as far as a device.
  HelperRequest request;
  if (!openOnly) {
    auto decoded = DecodeHelperRequest(ReadRequest());
    if (auto* error = std::get_if<std::string>(&decoded))
      return Finish(HelperExit::MalformedRequest, *error);
    request = std::get<HelperRequest>(decoded);
    if (auto refusal = CheckHelperRequest(request.controlCode, request.header))
      return Finish(HelperExit::CommandRefused, *refusal);
  }

  auto refused = [&device](const NodeRefusal& refusal) {
    return Finish(refusal.exit, refusal.reason,
                  device + ": " + (refusal.reason.empty() ? "no such device" : refusal.reason));
  };
  auto located = BlockDeviceNode::Locate(device);
  if (auto* refusal = std::get_if<NodeRefusal>(&located)) return refused(*refusal);
  // Without CAP_SYS_RAWIO no request can work: say so now rather than after opening the device.
  if (!CapabilityPermitted(CAP_SYS_RAWIO))
    return refused(
        {HelperExit::PermissionRefused, "it lacks CAP_SYS_RAWIO (its file capability is not set)"});
  auto opened = std::get<BlockDeviceNode>(located).Open();
  if (auto* refusal = std::get_if<NodeRefusal>(&opened)) return refused(*refusal);
  if (openOnly) return static_cast<int>(HelperExit::Done);

  SgAtaChannel channel(std::move(std::get<platform::UniqueFd>(opened)), device);
  std::array<uint8_t, SENDCMDOUT_HEADER_SIZE + SECTOR_SIZE> answer{};
  auto planned = PlanPassThrough(request.controlCode, request.header, answer.size());
  if (auto* fault = std::get_if<DeviceFault>(&planned))
    return Finish(HelperExit::CommandRefused, fault->Text());
  std::size_t answerLength = std::get<PassThroughPlan>(planned).answerLength;
  std::optional<DeviceFault> fault;
  {
    RaisedCapability rawIo(CAP_SYS_RAWIO);
    fault = channel.Send(request.controlCode, request.header, {answer.data(), answerLength});
  }
  if (fault) return Finish(HelperExitFor(fault->kind), fault->detail, fault->Text());
  if (!WriteAll(STDOUT_FILENO, answer.data(), answerLength))
    return Finish(HelperExit::AnswerNotWritten, "the answer could not be written");
  return static_cast<int>(HelperExit::Done);
}

}  // namespace
}  // namespace dv::linuxdev

int main(int argc, char** argv) {
  // Nothing of the caller's world is used: no environment, no inherited descriptor beyond the
  // three standard ones, no privilege beyond the two capabilities, and those not in effect.
  ::clearenv();
  ::close_range(STDERR_FILENO + 1, ~0U, 0);
  ::signal(SIGPIPE, SIG_IGN);
  using namespace dv::linuxdev;
  if (!KeepOnlyCapabilities({CAP_SYS_RAWIO, CAP_DAC_READ_SEARCH}))
    return Finish(HelperExit::IoError, "the helper cannot limit its own capabilities");
  return Run(argc, argv);
}

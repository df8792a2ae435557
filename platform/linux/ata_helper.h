// Runs diskvigil-ata, the privileged helper, on behalf of a process that may not reach a drive
// itself: one run per device and status check, serving its commands one after another over a
// socket, and turns what it answers into the answer or the fault the direct path would give.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/ata_command.h"
#include "platform/device_fault.h"
#include "platform/nvme_command.h"
#include "platform/unique_fd.h"

namespace dv::linuxdev {

class HelperSession;

class AtaHelper {
 public:
  // `program` is the helper's path; `launcher`, when not empty, the program that runs it with
  // its privilege (pkexec, where a polkit rule grants it instead of a file capability).
  explicit AtaHelper(std::string program, std::string launcher = {});

  // Starts the helper on `device`: a session once it has opened the device, else why not.
  std::variant<std::unique_ptr<HelperSession>, platform::DeviceFault> Start(
      const std::string& device) const;

  const std::string& program() const { return program_; }
  const std::string& launcher() const { return launcher_; }

 private:
  std::string program_;
  std::string launcher_;
};

// A running helper that has opened one device. Ending the session ends the helper.
class HelperSession {
 public:
  ~HelperSession();
  HelperSession(const HelperSession&) = delete;
  HelperSession& operator=(const HelperSession&) = delete;

  // One command through the helper; the same contract as SgAtaChannel::Send. Once the helper
  // has ended (a refusal, a crash, a hang), every later command gets the fault that ended it.
  std::optional<platform::DeviceFault> Send(const platform::AtaCommand& command, Sector& sector,
                                            platform::AtaRegisters& returned);
  // One NVMe admin command through the helper; the same contract as SendNvmeAdmin.
  std::optional<platform::DeviceFault> Send(const platform::NvmeAdminCommand& command,
                                            std::span<uint8_t> data, uint32_t& result);

 private:
  friend class AtaHelper;
  // Sends one request frame: the payload of the helper's Done answer whose length is `expected`,
  // or the fault (the helper's, or what became of it).
  std::variant<std::vector<uint8_t>, platform::DeviceFault> Exchange(
      const std::vector<uint8_t>& frame, std::size_t expected);
  HelperSession(const AtaHelper& helper, std::string device, pid_t pid, platform::UniqueFd socket);
  // The next answer, or the fault of a helper that gave none.
  std::variant<std::vector<uint8_t>, platform::DeviceFault> Await(int& status);
  platform::DeviceFault Ended(const std::string& what, bool tellExitCode = false);
  platform::DeviceFault FaultOf(int status, const std::string& reason) const;
  void Stop();

  const AtaHelper& helper_;
  std::string device_;
  pid_t pid_;
  platform::UniqueFd socket_;
  std::vector<uint8_t> pending_;  // bytes read beyond the last answer
  std::optional<platform::DeviceFault> ended_;
};

}  // namespace dv::linuxdev

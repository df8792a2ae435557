// Runs diskvigil-ata, the privileged helper, for one device open or one drive request on behalf
// of a process that may not reach the drive itself, and turns what it reports into the answer or
// the fault the direct path would have given.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/linux/device_fault.h"

namespace dv::linuxdev {

class AtaHelper {
 public:
  // `program` is the helper's path; `launcher`, when not empty, the program that runs it with
  // its privilege (pkexec, where a polkit rule grants it instead of a file capability).
  explicit AtaHelper(std::string program, std::string launcher = {});

  // Whether the helper can open `device` as a request would: nothing when it can, else why not.
  std::optional<DeviceFault> Open(const std::string& device) const;

  // One request through the helper; the same contract as SgAtaChannel::Send.
  std::optional<DeviceFault> Send(const std::string& device, uint32_t controlCode,
                                  std::span<const uint8_t> in, std::span<uint8_t> out) const;

  const std::string& program() const { return program_; }
  const std::string& launcher() const { return launcher_; }

 private:
  struct Outcome;
  Outcome Run(const std::vector<std::string>& arguments, std::span<const uint8_t> input) const;
  // The fault behind a run that did not end in success.
  DeviceFault FaultOf(const Outcome& outcome, const std::string& device) const;

  std::string program_;
  std::string launcher_;
};

}  // namespace dv::linuxdev

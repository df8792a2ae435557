// Runs diskvigil-ata, the privileged helper, for one device open or one drive request on behalf
// of a process that may not reach the drive itself, and turns what it reports into the answer or
// the fault the direct path would have given.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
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
  // Once it could, that holds until a request through it finds the device gone or the helper
  // unable: a request then costs one run of the helper, not two (and one open of the device).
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
  mutable std::set<std::string> opened_;  // devices the helper opened; one thread uses them
};

}  // namespace dv::linuxdev

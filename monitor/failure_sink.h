// What the monitor hands to the things that tell the user about failed drives, once the
// notification rule has decided that now is the time: the warning dialog is one such sink, a
// desktop notification another. The decision is made once; each sink only carries it out.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/drive_table.h"

namespace dv {

struct FailureNotice {
  // Every drive that has failed since the start, not only the one whose check gave the reason.
  std::array<int32_t, DRIVE_COUNT> driveFailed{};
  // Each failed drive's model number without its padding; empty for the others.
  std::array<std::string, DRIVE_COUNT> models;
  // The warning's own text: its sentence and the failed drives by name.
  std::string text;
};

class FailureSink {
 public:
  virtual ~FailureSink() = default;
  // Tells the user. A sink that waits for the user (a modal dialog) returns only once it is
  // closed, and the monitor's timers go on meanwhile; it should be the last one asked.
  virtual void Deliver(const FailureNotice& notice) = 0;
};

// The notice for the drives failed so far in `table`.
FailureNotice MakeFailureNotice(const CDriveTable& table);

}  // namespace dv

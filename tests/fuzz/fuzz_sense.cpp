// SCSI sense data as an SG_IO ATA pass-through returns it: whatever a drive, a USB bridge or a
// driver puts there, in either format, whole or cut short.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/linux/ata_sense.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::optional<dv::linuxdev::SenseInfo> sense =
      dv::linuxdev::ParseSense(std::span<const uint8_t>(data, size));
  // What is read comes from the buffer given: an empty one yields nothing.
  if (size == 0 && sense) __builtin_trap();
  return 0;
}

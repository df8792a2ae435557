// The distributor file beside the executable, as a reseller (or anyone who may write there)
// leaves it: its first two bytes for the About page, and its lines for the low disk space
// warning, the start page and the drive threshold.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "monitor/distributor_info.h"
#include "monitor/monitor_state.h"
#include "platform/registry_store.h"
#include "settings/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace dv;
  // A file in memory, reached by a path as the real one is.
  int fd = ::memfd_create("diskvigil.cfg", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (::write(fd, data, size) == static_cast<ssize_t>(size)) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    MonitorState state;
    ReadDistributorBytes(path, state);
    platform::RegistryStore registry("");
    SettingsStore settings(registry);
    CDistributorInfo info(path, settings);
    if (info.startPage < 0 || info.startPage >= SHEET_PAGE_COUNT) __builtin_trap();
    if (info.length > static_cast<int32_t>(DISTRIBUTOR_FILE_LIMIT)) __builtin_trap();
  }
  ::close(fd);
  return 0;
}

#include "platform/linux/ata_helper_path.h"

#include <unistd.h>

#include <filesystem>

#include "platform/linux/ata_helper_protocol.h"

#ifndef DV_ATA_HELPER_INSTALLED
#error "DV_ATA_HELPER_INSTALLED names the installed helper"
#endif
#ifndef DV_ATA_HELPER_LAUNCHER
#define DV_ATA_HELPER_LAUNCHER ""
#endif

namespace dv::linuxdev {

std::string InstalledAtaHelperProgram() {
  return DV_ATA_HELPER_INSTALLED;
}

std::string FindAtaHelperProgram() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    std::filesystem::path beside = self.parent_path() / ATA_HELPER_NAME;
    if (::access(beside.c_str(), X_OK) == 0) return beside;
  }
  return InstalledAtaHelperProgram();
}

AtaHelper DefaultAtaHelper() {
  return AtaHelper(FindAtaHelperProgram(), DV_ATA_HELPER_LAUNCHER);
}

}  // namespace dv::linuxdev

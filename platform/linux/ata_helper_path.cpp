/*
 * Picks the helper's path from this executable's own location, read through /proc/self/exe, and
 * pairs it with the launcher fixed at build time.
 */
#include "platform/linux/ata_helper_path.h"

#include <unistd.h>

#include <filesystem>

#include "platform/linux/ata_helper_protocol.h"

#if !defined(DV_ATA_HELPER_INSTALLED) || !defined(DV_ATA_HELPER_FROM_BINDIR)
#error "the build names the installed helper, and its path from the installed programs"
#endif
#ifndef DV_ATA_HELPER_LAUNCHER
#define DV_ATA_HELPER_LAUNCHER ""
#endif

namespace dv::linuxdev {

std::string FindAtaHelperProgram() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // If the executable's path cannot be read, the installed path named by the build is used as it
  // is.
  if (error) return DV_ATA_HELPER_INSTALLED;
  std::filesystem::path beside = self.parent_path() / ATA_HELPER_NAME;
  if (::access(beside.c_str(), X_OK) == 0) return beside;
  // lexically_normal folds the relative path's steps without consulting the filesystem, so the
  // result may not exist.
  return (self.parent_path() / DV_ATA_HELPER_FROM_BINDIR).lexically_normal();
}

AtaHelper DefaultAtaHelper() {
  return AtaHelper(FindAtaHelperProgram(), DV_ATA_HELPER_LAUNCHER);
}

}  // namespace dv::linuxdev

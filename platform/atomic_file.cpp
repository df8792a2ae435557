/*
 * Writes the whole contents into a temporary file beside the target, makes it readable like an
 * ordinary file, syncs and closes it, then renames it over the target. A failure after the
 * temporary file exists unlinks it and puts the path, the step and errno's text in `error`.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/unique_fd.h"

namespace dv::platform {

bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string& error) {
  const std::filesystem::path target(path);
  // Same directory as the target ("." for a bare name), so the rename stays on one filesystem:
  // "/etc/dv.conf" gives "/etc/.dv.conf.XXXXXX".
  std::string pattern =
      (target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path()) /
      ("." + target.filename().string() + ".XXXXXX");
  // mkostemp rewrites the X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
  if (!fd) {
    error = path + ": cannot be written: " + std::strerror(errno);
    return false;
  }
  auto fail = [&](const char* what) {
    error = path + ": " + what + ": " + std::strerror(errno);
    ::unlink(name.data());
    return false;
  };
  // mkstemp makes the file private; the result is an ordinary file for whoever reads it.
  mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd.get(), 0644 & ~mask) != 0) return fail("cannot be written");
  std::size_t done = 0;
  while (done < contents.size()) {
    ssize_t written = ::write(fd.get(), contents.data() + done, contents.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return fail("cannot be written");
    done += static_cast<std::size_t>(written);
  }
  if (::fsync(fd.get()) != 0) return fail("cannot be written");
  // Release keeps UniqueFd from closing the descriptor a second time.
  if (::close(fd.Release()) != 0) return fail("cannot be written");
  if (::rename(name.data(), path.c_str()) != 0) return fail("cannot be replaced");
  return true;
}

}  // namespace dv::platform

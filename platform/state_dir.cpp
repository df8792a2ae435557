#include "platform/state_dir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace dv::platform {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string HomeDirectory() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "";
}

std::string Absolute(const std::string& dir) {
  std::error_code ignored;
  std::filesystem::path path = std::filesystem::absolute(dir, ignored).lexically_normal();
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

std::string ChooseStateDir(const StateDirInputs& in) {
  if (!in.option.empty()) return Absolute(in.option);
  if (!in.envStateDir.empty()) return Absolute(in.envStateDir);
  if (in.isRoot) return "/var/lib/diskvigil";
  // A relative XDG_STATE_HOME is invalid and is ignored, as the XDG base directory rules say.
  if (!in.xdgStateHome.empty() && in.xdgStateHome.front() == '/')
    return Absolute(in.xdgStateHome + "/diskvigil");
  if (in.home.empty()) return "";
  return Absolute(in.home + "/.local/state/diskvigil");
}

std::string ResolveStateDir(const std::string& option) {
  return ChooseStateDir(
      {option, Env("DISKVIGIL_STATE_DIR"), geteuid() == 0, Env("XDG_STATE_HOME"), HomeDirectory()});
}

std::string ChooseDemoStateDir(const StateDirInputs& in) {
  if (!in.option.empty()) return Absolute(in.option);
  if (!in.xdgStateHome.empty() && in.xdgStateHome.front() == '/')
    return Absolute(in.xdgStateHome + "/diskvigil-demo");
  if (in.home.empty()) return "";
  return Absolute(in.home + "/.local/state/diskvigil-demo");
}

std::string ResolveDemoStateDir(const std::string& option) {
  return ChooseDemoStateDir(
      {option, Env("DISKVIGIL_STATE_DIR"), geteuid() == 0, Env("XDG_STATE_HOME"), HomeDirectory()});
}

bool PrepareStateDir(const std::string& dir, std::string& error) {
  if (dir.empty()) {
    error = "no state directory: give --state-dir or set DISKVIGIL_STATE_DIR";
    return false;
  }
  std::filesystem::path path(dir);
  std::filesystem::path partial;
  for (const auto& component : path) {
    partial /= component;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      error = "cannot create the state directory " + partial.string() + ": " + std::strerror(errno);
      return false;
    }
  }
  struct stat info {};
  if (::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    error = "the state directory " + dir + " is not a directory";
    return false;
  }
  return true;
}

}  // namespace dv::platform

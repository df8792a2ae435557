/*
 * Picks the directory that holds the program's state and makes it ready. The Choose functions
 * decide from a StateDirInputs alone, and the Resolve functions fill those inputs from the
 * environment and the effective user. PrepareStateDir then creates, resolves and checks the chosen
 * path. An empty choice only becomes an error there.
 */
#include "platform/state_dir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace dv::platform {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// HOME wins even when it differs from the passwd entry; that entry is used only when HOME is unset
// or empty.
std::string HomeDirectory() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "";
}

// The user's name for messages, or their number where the system has no name for it.
std::string UserName(uid_t uid) {
  if (const passwd* entry = getpwuid(uid); entry && entry->pw_name) return entry->pw_name;
  return "user " + std::to_string(uid);
}

// lexically_normal keeps a trailing separator, so the loop strips it: "/a/b/../c/" becomes "/a/c",
// while "/" alone is kept.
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
  // Root takes the system directory before XDG_STATE_HOME or HOME is looked at.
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

// Unlike ChooseStateDir, this never reads envStateDir or isRoot, so root's demo also lands under
// XDG_STATE_HOME or HOME.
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

std::optional<std::string> PrepareStateDir(const std::string& dir, std::string& error) {
  if (dir.empty()) {
    error = "no state directory: give --state-dir or set DISKVIGIL_STATE_DIR";
    return std::nullopt;
  }
  std::filesystem::path path(dir);
  std::filesystem::path partial;
  // Each prefix is created in turn, from "/" down. One that already exists gives EEXIST and is
  // passed over. An existing final entry that is no directory also gives EEXIST, and the S_ISDIR
  // check below then refuses it.
  for (const auto& component : path) {
    partial /= component;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      error = "cannot create the state directory " + partial.string() + ": " + std::strerror(errno);
      return std::nullopt;
    }
  }
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(dir.c_str(), nullptr), &std::free);
  if (!real) {
    error = "the state directory " + dir + " cannot be reached: " + std::strerror(errno);
    return std::nullopt;
  }
  std::string resolved = real.get();
  // Messages show both forms when a link was followed, for example "/home/u/s (/data/u/s)".
  const std::string named = resolved == dir ? dir : dir + " (" + resolved + ")";
  struct stat info {};
  if (::stat(resolved.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    error = "the state directory " + named + " is not a directory";
    return std::nullopt;
  }
  const uid_t self = ::geteuid();
  // A directory owned by root is accepted, as well as one owned by the effective user.
  if (info.st_uid != self && info.st_uid != 0) {
    error = "the state directory " + named + " belongs to " + UserName(info.st_uid) + ", not to " +
            UserName(self) +
            ": use a directory of your own (--state-dir), or make "
            "it yours with: chown " +
            UserName(self) + " " + resolved;
    return std::nullopt;
  }
  if (info.st_mode & (S_IWGRP | S_IWOTH)) {
    char mode[8];
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits, so a world-writable
    // 0777 directory is reported as "mode 0777".
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    error = "the state directory " + named + " may be written by others (mode " + mode +
            "): make it private with: chmod go-w " + resolved;
    return std::nullopt;
  }
  return resolved;
}

}  // namespace dv::platform

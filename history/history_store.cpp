#include "history/history_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>

#include "engine/identify.h"
#include "platform/thread_id.h"

namespace dv {
namespace {

bool IsValidIndex(int index) {
  return index >= 0 && index < DRIVE_COUNT;
}

bool IsUsableDrive(const DriveRecord& record) {
  return record.present == 1 && record.isAta == 1;
}

void TrimTrailingWhiteSpace(std::string& text) {
  auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && isSpace(text.back())) text.pop_back();
}

bool HasDotComponent(std::string_view path) {
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view component = path.substr(0, slash);
    if (component == "." || component == "..") return true;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return false;
}

bool Exists(int dir, const std::string& name) {
  struct stat info {};
  return ::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

// What a failure record says: its time stamp, up to its NUL.
std::string RecordText(const char* bytes, std::size_t size) {
  return std::string(bytes, ::strnlen(bytes, size));
}

std::string ErrorText(int error) {
  return error == EWOULDBLOCK ? "another program holds it" : std::strerror(error);
}

}  // namespace

HistoryStore::HistoryStore(const CDriveTable& table, const SettingsStore& settings,
                           const std::string& stateDir)
    : table_(table), settings_(settings) {
  if (stateDir.empty()) return;  // no usable state directory: nothing is read or written
  std::error_code ignored;
  stateDir_ = std::filesystem::absolute(stateDir, ignored).lexically_normal().string();
  while (stateDir_.size() > 1 && stateDir_.back() == '/') stateDir_.pop_back();
}

std::string HistoryStore::HistoryKeyPath(int index) const {
  if (!IsValidIndex(index)) return {};
  const DriveRecord& record = table_.drives[index];
  std::string path = std::string(DrivesKey) + "\\";
  auto append = [&](const std::string& text) {
    if (!text.empty())
      path += text;
    else if (IsUsableDrive(record))
      path += "NONE";
  };
  append(DriveModel(record));
  TrimTrailingWhiteSpace(path);
  path += "\\";
  append(DriveFirmware(record));
  TrimTrailingWhiteSpace(path);
  path += "\\";
  // Unlike the two texts before it, the serial number keeps its trailing blanks: the key is
  // taken exactly as the drive gave it, so it stays the same from one run to the next.
  append(DriveSerial(record));
  return path;
}

platform::UniqueFd HistoryStore::OpenStateDir() const {
  if (stateDir_.empty()) {
    errno = ENOENT;
    return {};
  }
  return platform::UniqueFd(::open(stateDir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

void HistoryStore::Tell(const std::string& line) const {
  if (platform::SaveTrouble* trouble = settings_.registry().trouble()) trouble->Report(line);
}

std::string HistoryStore::DriveName(int index) const {
  std::string model = IdentifyText(table_.drives[index].identify, MODEL_NUMBER);
  TrimTrailingWhiteSpace(model);
  return "drive " + std::to_string(index) + (model.empty() ? "" : " (" + model + ")");
}

void HistoryStore::TellUnreadable(int index, const std::string& problem) {
  // Without a state directory nothing is read, which has been told already.
  if (stateDir_.empty() || !toldUnreadable_.insert(problem).second) return;
  Tell("the failure history of " + DriveName(index) + " cannot be read: " + problem);
}

std::optional<std::string> HistoryStore::RegisteredFileName(const std::string& keyPath,
                                                            int dir) const {
  // Read whole, whatever its length: a long text is refused below, not cut into another path.
  std::string registered =
      settings_.ReadValue(keyPath, HISTORY_FILE_VALUE, std::numeric_limits<std::size_t>::max(), "");
  // The program may run as root and writes this file: it must be one of ours, in our directory.
  if (registered.empty() || registered.front() != '/' || HasDotComponent(registered))
    return std::nullopt;
  std::size_t slash = registered.rfind('/');
  std::string name = registered.substr(slash + 1);
  std::string parent = slash == 0 ? "/" : registered.substr(0, slash);
  if (!IsHistoryFileName(name)) return std::nullopt;
  if (parent == stateDir_) return name;
  // Another spelling of the same directory (a link to it, doubled slashes) is still it.
  struct stat named {};
  struct stat ours {};
  if (::stat(parent.c_str(), &named) != 0 || ::fstat(dir, &ours) != 0) return std::nullopt;
  if (named.st_dev != ours.st_dev || named.st_ino != ours.st_ino) return std::nullopt;
  return name;
}

HistoryStore::OpenedFile HistoryStore::OpenHistoryFile(const std::string& keyPath,
                                                       int flags) const {
  OpenedFile opened;
  platform::UniqueFd dir = OpenStateDir();
  if (!dir) {
    opened.problem =
        stateDir_.empty() ? "no usable state directory" : stateDir_ + ": " + std::strerror(errno);
    return opened;
  }
  std::optional<std::string> name = RegisteredFileName(keyPath, dir.get());
  if (!name) {
    opened.missing = true;
    return opened;
  }
  const std::string path = stateDir_ + "/" + *name;
  // Non-blocking: a pipe or device planted under the name must not hang the program in open.
  platform::UniqueFd fd(
      ::openat(dir.get(), name->c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (!fd) {
    opened.missing = errno == ENOENT;
    opened.problem = path + ": " + std::strerror(errno);
    return opened;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0)
    opened.problem = path + ": " + std::strerror(errno);
  else if (!S_ISREG(info.st_mode))
    opened.problem = path + " is not a regular file; remove or rename it";
  else
    opened.fd = std::move(fd);
  return opened;
}

std::string HistoryStore::CreateHistoryFile(const std::string& keyPath) {
  platform::UniqueFd dir = OpenStateDir();
  if (!dir)
    return stateDir_.empty() ? "no usable state directory"
                             : stateDir_ + ": " + std::strerror(errno);
  // The directory lock makes the look and the registration one step, so that two running copies
  // never give one drive two files (the records written to the loser's would be lost).
  if (!LockFile(dir.get(), LOCK_EX, lockWait_))
    return stateDir_ + " cannot be locked: " + ErrorText(errno);
  if (std::optional<std::string> name = RegisteredFileName(keyPath, dir.get());
      name && Exists(dir.get(), *name))
    return {};
  const long threadId = platform::CurrentThreadId();
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    std::string name = HistoryFileName(letter, threadId);
    platform::UniqueFd file(::openat(dir.get(), name.c_str(),
                                     O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file) {
      std::string why;
      if (settings_.TryWriteValue(keyPath, HISTORY_FILE_VALUE, stateDir_ + "/" + name, why))
        return {};
      // A file nobody finds would only be followed by another one on the next run.
      ::unlinkat(dir.get(), name.c_str(), 0);
      return "its history file cannot be registered: " + why;
    }
    if (errno != EEXIST)
      return "a history file cannot be made in " + stateDir_ + ": " + std::strerror(errno);
  }
  return "no history file name is free in " + stateDir_ + " (all 26 Dr?" +
         HistoryFileName('a', threadId).substr(3) + " are taken)";
}

void HistoryStore::AppendFailureRecord(int index, std::size_t size, const char* bytes) {
  if (!IsValidIndex(index) || size == 0 || !bytes) return;
  const std::string keyPath = HistoryKeyPath(index);
  auto lost = [&](const std::string& why) {
    Tell("the failure of " + DriveName(index) + " found at " + RecordText(bytes, size) +
         " was not recorded in its history: " + why);
  };
  OpenedFile opened = OpenHistoryFile(keyPath, O_RDWR);
  if (!opened.fd && opened.missing) {
    if (std::string problem = CreateHistoryFile(keyPath); !problem.empty()) return lost(problem);
    opened = OpenHistoryFile(keyPath, O_RDWR);
  }
  if (!opened.fd) return lost(opened.problem.empty() ? "its history file is gone" : opened.problem);
  // A copy that holds the file is waited for, for a bounded time (LOCK_WAIT).
  if (!LockFile(opened.fd.get(), LOCK_EX, lockWait_))
    return lost("its history file cannot be locked: " + ErrorText(errno));
  if (int error = AppendRecord(opened.fd.get(), bytes, size))
    lost("its history file cannot be written: " + ErrorText(error));
}

std::size_t HistoryStore::ReadHistoryRecord(int index, std::size_t size, std::optional<uint64_t> n,
                                            char* buffer) {
  if (!IsValidIndex(index) || size == 0 || !buffer) return 0;
  OpenedFile opened = OpenHistoryFile(HistoryKeyPath(index), O_RDONLY);
  // A history never written (no file, or the registered one gone) is empty, not unreadable.
  if (!opened.fd) {
    if (!opened.missing && !opened.problem.empty()) TellUnreadable(index, opened.problem);
    return 0;
  }
  if (!LockFile(opened.fd.get(), LOCK_SH, lockWait_)) {
    TellUnreadable(index, "its history file cannot be locked: " + ErrorText(errno));
    return 0;
  }
  const uint64_t count = RecordCount(opened.fd.get(), size);
  const uint64_t wanted = n ? *n : count - 1;
  if (count == 0 || wanted >= count) return 0;
  return ReadRecord(opened.fd.get(), size, wanted, buffer);
}

std::size_t HistoryStore::ReadFailureRecord(int index, std::size_t size, std::size_t n,
                                            char* buffer) {
  return ReadHistoryRecord(index, size, n, buffer);
}

std::size_t HistoryStore::ReadLastFailureRecord(int index, std::size_t size, char* buffer) {
  return ReadHistoryRecord(index, size, std::nullopt, buffer);
}

void HistoryStore::EnsureHistoryFiles() {
  for (int index = 0; index < DRIVE_COUNT; ++index) {
    const std::string keyPath = HistoryKeyPath(index);
    // Opening the registered file also reads "FileName", which creates the key of every position.
    OpenedFile opened = OpenHistoryFile(keyPath, O_RDONLY);
    if (!IsUsableDrive(table_.drives[index])) continue;
    if (opened.missing) {
      if (std::string problem = CreateHistoryFile(keyPath); !problem.empty())
        Tell(DriveName(index) + " has no history file: " + problem);
    } else if (!opened.fd && !opened.problem.empty()) {
      TellUnreadable(index, opened.problem);
    }
  }
}

}  // namespace dv

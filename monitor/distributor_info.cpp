#include "monitor/distributor_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "platform/unique_fd.h"
#include "settings/setting_text.h"
#include "settings/settings.h"

namespace dv {
namespace {

// The stored threshold is read with more room than the other settings.
constexpr std::size_t STORED_THRESHOLD_CAPACITY = 300;
constexpr std::string_view WHITE_SPACE = " \t\n\v\f\r";

// Up to `limit` bytes from the start of the file; nothing when it cannot be opened or read.
// Opened for reading only, so that a file installed read-only is read all the same.
std::optional<std::string> ReadHead(const std::string& path, std::size_t limit) {
  if (path.empty()) return std::nullopt;
  // Non-blocking, so that a pipe or device left under the name cannot hang the start-up; only a
  // regular file is read.
  platform::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  if (!fd || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::string bytes(limit, '\0');
  std::size_t got = 0;
  while (got < limit) {
    ssize_t n = read(fd.get(), bytes.data() + got, limit - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

// The next line of `rest`, which then continues after it. Without a line feed the line is empty
// and `rest` stays as it is, so that a short file leaves its remaining text to the threshold.
std::string_view NextLine(std::string_view& rest) {
  std::size_t end = rest.find('\n');
  if (end == std::string_view::npos) return {};
  std::string_view line = rest.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  rest.remove_prefix(end + 1);
  return line;
}

// A decimal number at the start of `text` (after white space), or nothing when it has none.
std::optional<int32_t> ScanNumber(std::string_view text) {
  std::size_t i = text.find_first_not_of(WHITE_SPACE);
  if (i == std::string_view::npos) return std::nullopt;
  if (text[i] == '+' || text[i] == '-') ++i;
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
  return AtoiReading(text);
}

}  // namespace

std::string DistributorFilePath(std::string_view executablePath) {
  std::filesystem::path path(executablePath);
  if (!path.has_filename()) return {};
  path.replace_extension(".cfg");
  return path.string();
}

bool ReadDistributorBytes(const std::string& path, MonitorState& state) {
  std::optional<std::string> head = ReadHead(path, 2);
  if (!head || head->size() != 2) return false;
  state.aboutLogoLetter = (*head)[0];
  state.aboutCourtesyFlag = (*head)[1];
  return true;
}

CDistributorInfo::CDistributorInfo(const std::string& path, const SettingsStore& store)
    : store_(store) {
  std::optional<std::string> bytes = ReadHead(path, DISTRIBUTOR_FILE_LIMIT);
  if (!bytes) return;
  length = static_cast<int32_t>(bytes->size());
  Parse(*bytes);

  std::string stored =
      store_.ReadValue(ConfigKey, setting::CAP_WARN_DRIVE_PERCENT, STORED_THRESHOLD_CAPACITY, "0");
  if (stored == "0") return;
  if (std::optional<int32_t> number = ScanNumber(stored)) warnPercent = *number;
}

void CDistributorInfo::Parse(std::string_view text) {
  text = text.substr(0, text.find('\0'));  // the file is text: nothing after a NUL counts
  std::size_t first = text.find_first_not_of(WHITE_SPACE);
  if (first == std::string_view::npos) first = text.size();
  text.remove_prefix(first);
  text = text.substr(0, text.find_last_not_of(WHITE_SPACE) + 1);

  // Line 1 belongs to the About page, which takes it as the file's first two bytes. A line 1 of
  // white space alone was trimmed away above, so every later field moves up one line.
  std::string_view rest = text;
  NextLine(rest);
  name = NextLine(rest);
  phone = NextLine(rest);
  webAddress = NextLine(rest);
  int32_t page = AtoiReading(NextLine(rest));
  startPage = page >= 0 && page < SHEET_PAGE_COUNT ? page : 0;
  warnPercent = AtoiReading(rest);
}

void CDistributorInfo::SaveDrivePercent(int32_t percent) {
  warnPercent = percent;
  WriteSettingNumber(store_, setting::CAP_WARN_DRIVE_PERCENT, percent);
}

void CDistributorInfo::SavePartitionPercent(int32_t percent) const {
  WriteSettingNumber(store_, setting::CAP_WARN_PARTITION_PERCENT, percent);
}

}  // namespace dv

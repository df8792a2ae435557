#include "platform/linux/mountinfo.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace dv::linuxdev {
namespace {

bool IsOctal(char c) {
  return c >= '0' && c <= '7';
}

// The kernel separates fields by one blank each; an empty field (an older kernel's empty
// source) stays in its place so that the fields after it keep their meaning.
std::vector<std::string_view> SplitBlanks(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (true) {
    std::size_t end = line.find(' ', at);
    if (end == std::string_view::npos) {
      fields.push_back(line.substr(at));
      return fields;
    }
    fields.push_back(line.substr(at, end - at));
    at = end + 1;
  }
}

bool ParseInt(std::string_view text, int& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue": six fixed
// fields, any number of optional fields, a lone "-", then type, source and super options.
std::optional<MountEntry> ParseLine(std::string_view line) {
  std::vector<std::string_view> fields = SplitBlanks(line);
  if (fields.size() < 6) return std::nullopt;
  std::size_t separator = 6;
  while (separator < fields.size() && fields[separator] != "-") ++separator;
  if (separator + 2 >= fields.size()) return std::nullopt;  // type and source follow the "-"
  MountEntry entry;
  std::optional<DeviceNumber> device = ParseDeviceNumber(fields[2]);
  if (!ParseInt(fields[0], entry.mountId) || !ParseInt(fields[1], entry.parentId) || !device)
    return std::nullopt;
  entry.device = *device;
  entry.root = UnescapeMountField(fields[3]);
  entry.mountPoint = UnescapeMountField(fields[4]);
  entry.fsType = UnescapeMountField(fields[separator + 1]);
  entry.source = UnescapeMountField(fields[separator + 2]);
  return entry;
}

}  // namespace

std::string UnescapeMountField(std::string_view field) {
  std::string text;
  text.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) &&
        IsOctal(field[i + 2]) && IsOctal(field[i + 3])) {
      int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
      if (value <= 0xFF) {
        text.push_back(static_cast<char>(value));
        i += 3;
        continue;
      }
    }
    text.push_back(field[i]);
  }
  return text;
}

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
  std::vector<MountEntry> entries;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    if (std::optional<MountEntry> entry = ParseLine(text.substr(at, end - at)))
      entries.push_back(std::move(*entry));
    at = end + 1;
  }
  return entries;
}

std::optional<std::vector<MountEntry>> ReadMountInfo(const std::string& path) {
  std::ifstream file(path);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return ParseMountInfo(text.str());
}

}  // namespace dv::linuxdev

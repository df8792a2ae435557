/*
 * Keeps named text values under registry key paths, reading each fresh with a fallback and writing
 * it at once. Reads and writes both first open the key path, creating missing keys, through the
 * RegistryStore. A failed write is described to the registry's SaveTrouble when there is one, and
 * otherwise dropped without a word.
 */
#include "settings/settings_store.h"

#include <vector>

namespace dv {
namespace {

// The text of a stored string: its bytes up to the first NUL, or all of them when a value was
// stored without one.
std::string_view StoredText(const std::vector<uint8_t>& data) {
  std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  // With no NUL, find returns npos and substr keeps every byte.
  return bytes.substr(0, bytes.find('\0'));
}

}  // namespace

std::optional<RegistryKey> SettingsStore::OpenKeyPath(const RegistryKey& root,
                                                      std::string_view path) const {
  std::vector<std::string_view> components;
  // Empty components are kept: two backslashes in a row give an empty component between them, and
  // a path without a backslash is its own only component.
  for (;;) {
    std::size_t separator = path.find('\\');
    components.push_back(path.substr(0, separator));
    if (separator == std::string_view::npos) break;
    path.remove_prefix(separator + 1);
  }
  // One request, and at most one transaction, for the whole path with its missing prefixes.
  std::optional<std::string> opened = registry_->CreateKeyPath(root.path, components);
  if (!opened) return std::nullopt;
  return RegistryKey{std::move(*opened)};
}

std::string SettingsStore::ReadValue(std::string_view keyPath, std::string_view name,
                                     std::size_t capacity, std::string_view defaultText) const {
  std::string result(defaultText);
  std::optional<RegistryKey> key = OpenKeyPath(LocalMachineKey(), keyPath);
  if (!key) return result;
  std::optional<std::vector<uint8_t>> data = registry_->QueryValue(key->path, name);
  // A stored value longer than capacity bytes is ignored whole, not cut short.
  if (!data || data->size() > capacity) return result;
  std::string_view text = StoredText(*data);
  // With capacity 255, a 255-byte value without a NUL fails this test and keeps the default.
  if (text.size() < capacity) result = text;  // room left for the NUL
  return result;
}

void SettingsStore::WriteValue(std::string_view keyPath, std::string_view name,
                               std::string_view text) const {
  std::string why;
  if (TryWriteValue(keyPath, name, text, why)) return;
  platform::SaveTrouble* trouble = registry_->trouble();
  if (!trouble) return;
  // The report shows the text as it would have been stored, cut at its first NUL.
  text = text.substr(0, text.find('\0'));
  const std::string what = keyPath == ConfigKey
                               ? "the setting " + std::string(name)
                               : "the value " + std::string(name) + " of " + std::string(keyPath);
  trouble->Report(what + " (\"" + std::string(text) + "\") was not saved: " + why);
}

bool SettingsStore::TryWriteValue(std::string_view keyPath, std::string_view name,
                                  std::string_view text, std::string& why) const {
  std::optional<RegistryKey> key = OpenKeyPath(LocalMachineKey(), keyPath);
  if (!key) {
    why = registry_->LastError();
    return false;
  }
  // Stored as REG_SZ bytes with one terminating NUL: "23" becomes the three bytes '2', '3' and 0.
  text = text.substr(0, text.find('\0'));
  std::vector<uint8_t> data(text.begin(), text.end());
  data.push_back(0);
  if (registry_->SetValue(key->path, name, platform::REG_SZ, data)) return true;
  why = registry_->LastError();
  return false;
}

}  // namespace dv

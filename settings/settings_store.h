// Named text values under key paths of the registry store: the monitor's configuration and the
// per-drive history keys. Every read starts from a default and every write is stored at once;
// nothing is cached. Callers always get a usable text; a write that could not be stored is told
// to the registry's SaveTrouble, so that nothing is lost without a word.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry_store.h"

namespace dv {

inline constexpr std::string_view ConfigKey = "SOFTWARE\\Halvern\\Diskvigil\\config";
inline constexpr std::string_view DrivesKey = "SOFTWARE\\Halvern\\Diskvigil\\Drives";

// A key of the registry store, named by its path below the root.
struct RegistryKey {
  std::string path;
};

// The root below which every key path of the program lies.
inline RegistryKey LocalMachineKey() {
  return {};
}

class SettingsStore {
 public:
  explicit SettingsStore(platform::RegistryStore& registry) : registry_(&registry) {}

  // Opens, creating where missing, each backslash-separated component of `path` below `root`
  // in turn and returns the last key reached. An empty component (two backslashes, or a
  // trailing one) stays at the key reached so far. Nothing when a key can be neither opened nor
  // created; the components after it are not attempted.
  std::optional<RegistryKey> OpenKeyPath(const RegistryKey& root, std::string_view path) const;

  // The text stored as `name` under `keyPath`, or `defaultText` when nothing usable is stored:
  // no such value, no key, or a text that with its NUL needs more than `capacity` bytes.
  std::string ReadValue(std::string_view keyPath, std::string_view name, std::size_t capacity,
                        std::string_view defaultText) const;

  // Stores `text` (up to any NUL in it) and one NUL as the string value `name` of `keyPath`.
  // A failure is told to the registry's SaveTrouble.
  void WriteValue(std::string_view keyPath, std::string_view name, std::string_view text) const;

  // WriteValue for a caller that tells a failure in its own words: false, with `why` set, when
  // the value could not be stored.
  bool TryWriteValue(std::string_view keyPath, std::string_view name, std::string_view text,
                     std::string& why) const;

  platform::RegistryStore& registry() const { return *registry_; }

 private:
  platform::RegistryStore* registry_;
};

}  // namespace dv

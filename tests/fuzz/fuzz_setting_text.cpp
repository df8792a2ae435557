// The texts of the settings as the registry store holds them, which a user may change with
// sqlite3 to anything at all: stored as given (no NUL, several NULs, any length), loaded as the
// monitor loads them at start-up, and read back with every capacity a reader uses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "monitor/polling.h"
#include "platform/registry_store.h"
#include "settings/setting_text.h"
#include "settings/settings.h"
#include "settings/settings_store.h"

namespace {

namespace fs = std::filesystem;

// One store for the whole run, in memory-backed /dev/shm where there is one.
class ScratchStore {
 public:
  ScratchStore() {
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "dv-fuzz-settings.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    dir_ = pattern;
    registry = std::make_unique<dv::platform::RegistryStore>(dir_);
    if (!registry->IsWritable()) std::abort();
  }
  ~ScratchStore() {
    registry.reset();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::unique_ptr<dv::platform::RegistryStore> registry;

 private:
  std::string dir_;
};

const char* const kNames[] = {"TestDrive0",
                              "TestDrive1",
                              "TestDrive2",
                              "TestDrive3",
                              "Hours",
                              "Minutes",
                              "Notify",
                              "CapWarnDrive",
                              "CapWarnPartition",
                              "CapWarnDrivePercent",
                              "CapWarnPartitionPercent"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace dv;
  static ScratchStore scratch;
  SettingsStore settings(*scratch.registry);
  // The input holds the stored bytes of each value in turn, separated by 0xFF (which no text
  // of the program holds); a value not given is stored empty.
  std::vector<std::vector<uint8_t>> values(std::size(kNames));
  std::size_t value = 0;
  for (std::size_t i = 0; i < size && value < values.size(); ++i) {
    if (data[i] == 0xFF)
      ++value;
    else
      values[value].push_back(data[i]);
  }
  for (std::size_t i = 0; i < values.size(); ++i)
    scratch.registry->SetValue(std::string(ConfigKey), kNames[i], platform::REG_SZ, values[i]);

  const int32_t warnPercent = AtoiReading(std::string(values[0].begin(), values[0].end()));
  Settings loaded = LoadSettings(settings, warnPercent);
  PollingPeriod(loaded);
  PollIsDue(static_cast<uint32_t>(loaded.Minutes), loaded);
  // A stored text is taken only when it fits the reader's capacity with its NUL.
  for (std::size_t capacity : {std::size_t{1}, std::size_t{2}, SETTING_CAPACITY, std::size_t{300}})
    for (const char* name : kNames)
      if (std::string text = settings.ReadValue(ConfigKey, name, capacity, "(default)");
          text != "(default)" && text.size() >= capacity)
        __builtin_trap();
  // A number written as decimal text reads back as the same number.
  for (int32_t number : {loaded.Hours, loaded.Minutes, loaded.CapWarnDrivePercent, warnPercent})
    if (AtoiReading(DecimalText(number)) != number) __builtin_trap();
  return 0;
}

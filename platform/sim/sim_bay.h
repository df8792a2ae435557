// A simulated drive bay as read from its JSON file: the drives at the four positions, their
// identify and S.M.A.R.T. answers, and the volumes. Loading checks every key, type and range and
// names the file and the JSON path of the first fault.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dv::sim {

// Answers given one per request, the last one repeating once the list is used up.
template <typename T>
class AnswerSequence {
 public:
  AnswerSequence() = default;
  explicit AnswerSequence(std::vector<T> answers) : answers_(std::move(answers)) {}
  // By value: std::vector<bool> hands out proxies, not references.
  T Next() {
    T answer = answers_[next_ < answers_.size() ? next_ : answers_.size() - 1];
    ++next_;
    return answer;
  }
  const std::vector<T>& Answers() const { return answers_; }

 private:
  std::vector<T> answers_;
  std::size_t next_ = 0;
};

// One answer to RETURN STATUS: the request fails, or the cylinder registers it returns.
struct StatusAnswer {
  bool fails = false;
  uint8_t cylLow = 0;
  uint8_t cylHigh = 0;
};

struct SimAttribute {
  uint8_t id = 0;
  uint16_t flags = 0;
  uint8_t value = 0;
  uint8_t worst = 0;
  uint64_t raw = 0;  // 48 bits
  uint8_t threshold = 0;
};

struct SimSmart {
  AnswerSequence<bool> enableFails{{false}};
  AnswerSequence<StatusAnswer> status{{StatusAnswer{false, 0x4F, 0xC2}}};
  std::vector<SimAttribute> attributes;
  // The two sectors exactly as a drive sent them (a captured drive), instead of sectors built
  // from `attributes`.
  std::optional<std::array<uint8_t, 512>> valuesSector;
  std::optional<std::array<uint8_t, 512>> thresholdsSector;
  AnswerSequence<bool> readValuesFails{{false}};
  AnswerSequence<bool> readThresholdsFails{{false}};
};

// An ATA drive's power mode, as CHECK POWER MODE finds it.
enum class SimPowerMode { Active, Idle, Standby, Sleep };

// An NVMe drive: its identity and the values of its health log.
struct SimNvme {
  std::string model;
  std::string serial;
  std::string firmware;
  uint64_t namespaceBlocks = 0;
  uint32_t blockBytes = 512;
  AnswerSequence<uint8_t> criticalWarning{{0}};
  uint16_t temperatureKelvin = 310;
  uint8_t availableSpare = 100;
  uint8_t spareThreshold = 10;
  uint8_t percentageUsed = 0;
  uint64_t mediaErrors = 0;
  uint64_t powerOnHours = 0;
  bool identifyFails = false;
  AnswerSequence<bool> logFails{{false}};
};

struct SimDrive {
  int index = 0;
  bool atapi = false;
  bool open = true;
  bool identifyFails = false;
  std::array<uint8_t, 512> identify{};  // as the drive sends it, before any fix-up
  std::optional<SimSmart> smart;        // absent: every S.M.A.R.T. request fails
  AnswerSequence<SimPowerMode> powerMode{{SimPowerMode::Active}};
  std::optional<SimNvme> nvme;  // present exactly for a drive of type "nvme"
};

struct SimVolume {
  std::string root;
  std::optional<int> drive;     // absent: on no simulated drive (network, CD)
  std::optional<int> biosUnit;  // absent: the drive-map request reports failure
  bool driveMap48Fails = false;
  bool driveMap08Fails = false;
  uint64_t totalBytes = 0;
  AnswerSequence<uint64_t> freeBytes{{0}};
  AnswerSequence<bool> freeSpaceFails{{false}};
};

struct SimBay {
  int platform = 2;
  bool smartvsd = true;
  uint8_t deviceMap = 0;
  bool versionFails = false;
  std::array<std::optional<SimDrive>, 4> drives;
  std::vector<SimVolume> volumes;
};

// A bay file is a few kilobytes; anything beyond this is refused unread.
inline constexpr std::size_t SIM_BAY_FILE_LIMIT = 4 * 1024 * 1024;

struct SimBayLoad {
  std::optional<SimBay> bay;
  std::string error;  // "FILE: $.path: what is wrong" when bay is empty
};

// Reads the bay file at `path`, which must be a regular file of at most SIM_BAY_FILE_LIMIT bytes.
SimBayLoad LoadSimBay(const std::string& path);
// Parses bay text; `fileName` only names the source in messages.
SimBayLoad ParseSimBay(const std::string& text, const std::string& fileName);

}  // namespace dv::sim

/*
 * Reads a JSON bay description into a SimBay and refuses any fault with a message naming the file
 * and the JSON path where it lies. Node pairs each value with its path, and its checks throw
 * BayError at the first fault; ParseSimBay catches that and returns a SimBayLoad holding either
 * the bay or the error text. Parsing runs in two stages: the library parser, followed by
 * PathTracker so that values it refuses can still be located, and then ReadBay with its Read
 * helpers. LoadSimBay reads a bounded regular file and hands its text to ParseSimBay.
 */
#include "platform/sim/sim_bay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <set>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/unique_fd.h"

namespace dv::sim {
namespace {

using nlohmann::json;

// Raised only inside this file, to leave the parse at the first fault.
struct BayError {
  std::string path;
  std::string what;
};

// A JSON value together with its path, so that every fault can say where it is.
class Node {
 public:
  // Only a reference to the value is held, so the parsed document must outlive every Node taken
  // from it.
  Node(const json& value, std::string path) : value_(value), path_(std::move(path)) {}

  const json& value() const { return value_; }
  const std::string& path() const { return path_; }
  [[noreturn]] void Fail(const std::string& what) const { throw BayError{path_, what}; }

  // at() throws when the key is absent, so callers check Has first; a throw that gets past them is
  // caught by ParseSimBay as a json::exception.
  Node Key(const std::string& key) const { return Node(value_.at(key), path_ + "." + key); }
  Node At(std::size_t i) const { return Node(value_.at(i), path_ + "[" + std::to_string(i) + "]"); }
  bool Has(const std::string& key) const { return value_.contains(key); }

  // Listed keys are allowed, not required. The first key not in the list fails with its own path,
  // for example "$.drives[0].colour".
  void ExpectObject(std::initializer_list<std::string_view> keys) const {
    if (!value_.is_object()) Fail("expected an object");
    for (const auto& [key, unused] : value_.items()) {
      bool known = false;
      for (auto k : keys) known = known || key == k;
      if (!known) Node(unused, path_ + "." + key).Fail("unknown key \"" + key + "\"");
    }
  }

  bool Bool() const {
    if (!value_.is_boolean()) Fail("expected true or false");
    return value_.get<bool>();
  }

  // The library stores a non-negative integer as either unsigned or signed, so both forms are
  // range-checked; -1 and floating-point values are refused. With max 3, a value of 4 fails with
  // "expected an integer from 0 to 3".
  uint64_t Unsigned(uint64_t max) const {
    if (!value_.is_number_integer()) Fail("expected an integer");
    if (value_.is_number_unsigned()) {
      uint64_t v = value_.get<uint64_t>();
      if (v <= max) return v;
    } else {
      int64_t v = value_.get<int64_t>();
      if (v >= 0 && static_cast<uint64_t>(v) <= max) return static_cast<uint64_t>(v);
    }
    // Fail is [[noreturn]], so no return is needed after it.
    Fail("expected an integer from 0 to " + std::to_string(max));
  }

  // A decimal number or a "0x" hex text.
  uint64_t NumberOrHex(uint64_t max) const {
    if (!value_.is_string()) return Unsigned(max);
    const std::string& text = value_.get_ref<const std::string&>();
    // The size bounds allow "0x" followed by 1 to 16 digits, so the value always fits in 64 bits
    // before it is compared with max; "0x1F" gives 31.
    if (text.size() < 3 || text.size() > 18 ||
        (text.compare(0, 2, "0x") && text.compare(0, 2, "0X")))
      Fail("expected a number or a \"0x\" hex text");
    uint64_t v = 0;
    for (std::size_t i = 2; i < text.size(); ++i) {
      char c = text[i];
      int digit = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
      if (digit < 0) Fail("expected a number or a \"0x\" hex text");
      v = v * 16 + static_cast<uint64_t>(digit);
    }
    if (v > max) Fail("expected a value from 0 to " + std::to_string(max));
    return v;
  }

  std::string String() const {
    if (!value_.is_string()) Fail("expected a string");
    return value_.get<std::string>();
  }

  // A single value, or a non-empty list of values consumed one per request.
  template <typename T, typename F>
  AnswerSequence<T> Sequence(F readOne) const {
    // A bare value becomes a list of one, and an empty list is refused; a list element's faults
    // carry its index in the path.
    std::vector<T> answers;
    if (value_.is_array()) {
      if (value_.empty()) Fail("expected a non-empty list");
      for (std::size_t i = 0; i < value_.size(); ++i) answers.push_back(readOne(At(i)));
    } else {
      answers.push_back(readOne(*this));
    }
    return AnswerSequence<T>(std::move(answers));
  }

 private:
  const json& value_;
  std::string path_;
};

// The low byte goes first: word 60 set to 0x1234 puts 0x34 in byte 120 and 0x12 in byte 121.
void PutWord(std::array<uint8_t, 512>& sector, int word, uint16_t value) {
  sector[2 * word] = static_cast<uint8_t>(value & 0xFF);
  sector[2 * word + 1] = static_cast<uint8_t>(value >> 8);
}

// The drive sends the first character of each pair in the high byte, padded with blanks.
void PutText(std::array<uint8_t, 512>& sector, int firstWord, std::size_t length,
             const Node& identify, const char* key) {
  std::string text;
  if (identify.Has(key)) {
    Node node = identify.Key(key);
    text = node.String();
    if (text.size() > length) node.Fail("longer than " + std::to_string(length) + " characters");
  }
  // An absent key leaves the field all blanks. Every length passed here is even, so text[i + 1]
  // always exists.
  text.resize(length, ' ');
  for (std::size_t i = 0; i < length; i += 2) {
    // The characters of each pair are swapped: "AB" at word 27 puts 'B' in byte 54 and 'A' in byte
    // 55.
    sector[2 * firstWord + i] = static_cast<uint8_t>(text[i + 1]);
    sector[2 * firstWord + i + 1] = static_cast<uint8_t>(text[i]);
  }
}

std::array<uint8_t, 512> ReadIdentify(const Node& node) {
  node.ExpectObject({"model", "serial", "firmware", "cylinders", "heads", "sectorsPerTrack",
                     "currentCylinders", "currentHeads", "currentSectorsPerTrack", "lbaSectors",
                     "words"});
  // The sector starts as all zeros, so any word not given stays 0.
  std::array<uint8_t, 512> sector{};
  PutText(sector, 27, 40, node, "model");
  PutText(sector, 10, 20, node, "serial");
  PutText(sector, 23, 8, node, "firmware");
  const std::pair<const char*, int> words[] = {
      {"cylinders", 1},         {"heads", 3},         {"sectorsPerTrack", 6},
      {"currentCylinders", 54}, {"currentHeads", 55}, {"currentSectorsPerTrack", 56}};
  for (const auto& [key, word] : words)
    if (node.Has(key)) PutWord(sector, word, static_cast<uint16_t>(node.Key(key).Unsigned(0xFFFF)));
  if (node.Has("lbaSectors")) {
    // The count is split across two words: 0x00012345 gives word 60 = 0x2345 and word 61 = 0x0001.
    auto lba = node.Key("lbaSectors").Unsigned(0xFFFFFFFFu);
    PutWord(sector, 60, static_cast<uint16_t>(lba & 0xFFFF));
    PutWord(sector, 61, static_cast<uint16_t>(lba >> 16));
  }
  // Raw words are applied after the named keys, so they override any word those keys set.
  if (node.Has("words")) {
    Node raw = node.Key("words");
    if (!raw.value().is_object()) raw.Fail("expected an object of word numbers");
    for (const auto& [key, value] : raw.value().items()) {
      Node word(value, raw.path() + "." + key);
      int number = -1;
      // Only keys of one to three digits reach stoi, so it cannot throw; keys such as "-1", "1a"
      // and "256" fail with the range message.
      if (!key.empty() && key.size() <= 3 &&
          key.find_first_not_of("0123456789") == std::string::npos)
        number = std::stoi(key);
      if (number < 0 || number > 255) word.Fail("word numbers are 0 to 255");
      PutWord(sector, number, static_cast<uint16_t>(word.NumberOrHex(0xFFFF)));
    }
  }
  return sector;
}

std::array<uint8_t, 512> ReadSectorHex(const Node& node) {
  std::string text = node.String();
  // Byte i is read from hex digits 2i and 2i + 1, in order.
  if (text.size() != 1024 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    node.Fail("expected 1024 hex digits (512 bytes)");
  std::array<uint8_t, 512> sector{};
  for (std::size_t i = 0; i < 512; ++i)
    sector[i] = static_cast<uint8_t>(std::stoi(text.substr(2 * i, 2), nullptr, 16));
  return sector;
}

// The first member of the answer marks a failed request; a two-number list gives the register pair
// as written.
StatusAnswer ReadStatus(const Node& node) {
  if (node.value().is_string()) {
    std::string word = node.String();
    if (word == "good") return {false, 0x4F, 0xC2};
    if (word == "exceeded") return {false, 0xF4, 0x2C};
    if (word == "fails") return {true, 0, 0};
    node.Fail("expected \"good\", \"exceeded\", \"fails\" or [cylinder low, cylinder high]");
  }
  if (!node.value().is_array() || node.value().size() != 2)
    node.Fail("expected \"good\", \"exceeded\", \"fails\" or [cylinder low, cylinder high]");
  return {false, static_cast<uint8_t>(node.At(0).Unsigned(255)),
          static_cast<uint8_t>(node.At(1).Unsigned(255))};
}

SimSmart ReadSmart(const Node& node) {
  node.ExpectObject({"enableFails", "status", "attributes", "valuesHex", "thresholdsHex",
                     "readValuesFails", "readThresholdsFails"});
  SimSmart smart;
  auto flags = [](const Node& n) { return n.Bool(); };
  if (node.Has("enableFails")) smart.enableFails = node.Key("enableFails").Sequence<bool>(flags);
  if (node.Has("readValuesFails"))
    smart.readValuesFails = node.Key("readValuesFails").Sequence<bool>(flags);
  if (node.Has("readThresholdsFails"))
    smart.readThresholdsFails = node.Key("readThresholdsFails").Sequence<bool>(flags);
  if (node.Has("status")) {
    Node status = node.Key("status");
    // A bare pair of numbers is one answer, not a list of two.
    bool single =
        status.value().is_string() ||
        (status.value().is_array() && !status.value().empty() && status.value()[0].is_number());
    // A list of strings or lists is read as one answer per request: ["good", "fails"] gives two
    // answers, while [1, 2] gives one raw pair.
    smart.status = single ? AnswerSequence<StatusAnswer>({ReadStatus(status)})
                          : status.Sequence<StatusAnswer>(ReadStatus);
  }
  if (node.Has("attributes")) {
    Node list = node.Key("attributes");
    if (!list.value().is_array()) list.Fail("expected a list");
    if (list.value().size() > 30) list.Fail("at most 30 attributes fit in a sector");
    for (std::size_t i = 0; i < list.value().size(); ++i) {
      Node entry = list.At(i);
      entry.ExpectObject({"id", "flags", "value", "worst", "raw", "threshold"});
      SimAttribute a;
      if (entry.Has("id")) a.id = static_cast<uint8_t>(entry.Key("id").Unsigned(255));
      if (entry.Has("flags")) a.flags = static_cast<uint16_t>(entry.Key("flags").Unsigned(0xFFFF));
      if (entry.Has("value")) a.value = static_cast<uint8_t>(entry.Key("value").Unsigned(255));
      if (entry.Has("worst")) a.worst = static_cast<uint8_t>(entry.Key("worst").Unsigned(255));
      // Raw values are limited to six bytes.
      if (entry.Has("raw")) a.raw = entry.Key("raw").Unsigned(0xFFFFFFFFFFFFull);
      if (entry.Has("threshold"))
        a.threshold = static_cast<uint8_t>(entry.Key("threshold").Unsigned(255));
      smart.attributes.push_back(a);
    }
  }
  // Either sector may be given as hex on its own, but neither may be combined with "attributes".
  for (const char* key : {"valuesHex", "thresholdsHex"}) {
    if (!node.Has(key)) continue;
    if (node.Has("attributes"))
      node.Key(key).Fail("give either \"attributes\" or the sectors as hex, not both");
    (std::string(key) == "valuesHex" ? smart.valuesSector : smart.thresholdsSector) =
        ReadSectorHex(node.Key(key));
  }
  return smart;
}

std::string ReadText(const Node& node, std::size_t length) {
  std::string text = node.String();
  if (text.size() > length) node.Fail("longer than " + std::to_string(length) + " characters");
  return text;
}

SimNvme ReadNvme(const Node& node) {
  node.ExpectObject({"model", "serial", "firmware", "namespaceBlocks", "blockBytes",
                     "criticalWarning", "temperatureKelvin", "availableSpare", "spareThreshold",
                     "percentageUsed", "mediaErrors", "powerOnHours", "identifyFails", "logFails"});
  SimNvme nvme;
  // The text limits of 40, 20 and 8 characters match the field lengths that BayCapture reads back
  // from the controller identify data.
  if (node.Has("model")) nvme.model = ReadText(node.Key("model"), 40);
  if (node.Has("serial")) nvme.serial = ReadText(node.Key("serial"), 20);
  if (node.Has("firmware")) nvme.firmware = ReadText(node.Key("firmware"), 8);
  if (node.Has("namespaceBlocks"))
    nvme.namespaceBlocks = node.Key("namespaceBlocks").Unsigned(UINT64_MAX);
  if (node.Has("blockBytes")) {
    Node bytes = node.Key("blockBytes");
    // The range of 512 to 65536 matches the sizes that NvmeDrive writes when capturing.
    uint64_t value = bytes.Unsigned(65536);
    if (value < 512 || (value & (value - 1)) != 0)
      bytes.Fail("expected a power of two from 512 to 65536");
    nvme.blockBytes = static_cast<uint32_t>(value);
  }
  if (node.Has("criticalWarning"))
    nvme.criticalWarning = node.Key("criticalWarning").Sequence<uint8_t>([](const Node& n) {
      return static_cast<uint8_t>(n.NumberOrHex(255));
    });
  if (node.Has("temperatureKelvin"))
    nvme.temperatureKelvin = static_cast<uint16_t>(node.Key("temperatureKelvin").Unsigned(0xFFFF));
  // Each key writes through its pointer into the matching field of nvme, so the three fields are
  // read by one loop.
  const std::pair<const char*, uint8_t*> percents[] = {{"availableSpare", &nvme.availableSpare},
                                                       {"spareThreshold", &nvme.spareThreshold},
                                                       {"percentageUsed", &nvme.percentageUsed}};
  for (const auto& [key, field] : percents)
    if (node.Has(key)) *field = static_cast<uint8_t>(node.Key(key).Unsigned(255));
  if (node.Has("mediaErrors")) nvme.mediaErrors = node.Key("mediaErrors").Unsigned(UINT64_MAX);
  if (node.Has("powerOnHours")) nvme.powerOnHours = node.Key("powerOnHours").Unsigned(UINT64_MAX);
  if (node.Has("identifyFails")) nvme.identifyFails = node.Key("identifyFails").Bool();
  if (node.Has("logFails"))
    nvme.logFails = node.Key("logFails").Sequence<bool>([](const Node& n) { return n.Bool(); });
  return nvme;
}

SimPowerMode ReadPowerMode(const Node& node) {
  const std::string mode = node.String();
  if (mode == "active") return SimPowerMode::Active;
  if (mode == "idle") return SimPowerMode::Idle;
  if (mode == "standby") return SimPowerMode::Standby;
  if (mode == "sleep") return SimPowerMode::Sleep;
  node.Fail("expected \"active\", \"idle\", \"standby\" or \"sleep\"");
}

SimDrive ReadDrive(const Node& node) {
  node.ExpectObject({"index", "type", "open", "identifyFails", "identify", "identifyHex", "smart",
                     "powerMode", "nvme"});
  SimDrive drive;
  if (!node.Has("index")) node.Fail("missing \"index\"");
  // "index" is required and must be 0 to 3; it picks the position in bay.drives.
  drive.index = static_cast<int>(node.Key("index").Unsigned(3));
  // "ata" applies when no type is given; atapi is set only from an explicit "atapi".
  std::string type = "ata";
  if (node.Has("type")) {
    type = node.Key("type").String();
    if (type != "ata" && type != "atapi" && type != "nvme")
      node.Key("type").Fail("expected \"ata\", \"atapi\" or \"nvme\"");
    drive.atapi = type == "atapi";
  }
  if (node.Has("open")) drive.open = node.Key("open").Bool();
  // The NVMe branch returns early, after refusing every ATA key, so an NVMe drive never carries
  // identify or SMART answers.
  if (type == "nvme") {
    // An NVMe drive is described by its own keys alone.
    for (const char* key : {"identifyFails", "identify", "identifyHex", "smart", "powerMode"})
      if (node.Has(key))
        node.Key(key).Fail("an NVMe drive has no \"" + std::string(key) + "\"; see \"nvme\"");
    if (!node.Has("nvme")) node.Fail("missing \"nvme\" for a drive of type \"nvme\"");
    drive.nvme = ReadNvme(node.Key("nvme"));
    return drive;
  }
  if (node.Has("nvme")) node.Key("nvme").Fail("only a drive of type \"nvme\" has \"nvme\"");
  if (node.Has("powerMode"))
    drive.powerMode = node.Key("powerMode").Sequence<SimPowerMode>(ReadPowerMode);
  if (node.Has("identifyFails")) drive.identifyFails = node.Key("identifyFails").Bool();
  // The two forms of identify are exclusive, because both would fill the same sector.
  if (node.Has("identify") && node.Has("identifyHex"))
    node.Key("identifyHex").Fail("give either \"identify\" or \"identifyHex\", not both");
  if (node.Has("identify")) drive.identify = ReadIdentify(node.Key("identify"));
  if (node.Has("identifyHex")) drive.identify = ReadSectorHex(node.Key("identifyHex"));
  if (node.Has("smart")) drive.smart = ReadSmart(node.Key("smart"));
  return drive;
}

SimVolume ReadVolume(const Node& node) {
  node.ExpectObject(
      {"root", "drive", "biosUnit", "driveMapFails", "totalBytes", "freeBytes", "freeSpaceFails"});
  SimVolume volume;
  if (!node.Has("root")) node.Fail("missing \"root\"");
  volume.root = node.Key("root").String();
  if (volume.root.empty()) node.Key("root").Fail("expected a non-empty root");
  if (node.Has("drive")) volume.drive = static_cast<int>(node.Key("drive").Unsigned(3));
  // When biosUnit is absent and a drive is given, the unit is derived from the drive: drive 1
  // gives 0x81. With neither present, biosUnit keeps its SimVolume default.
  if (node.Has("biosUnit"))
    volume.biosUnit = static_cast<int>(node.Key("biosUnit").Unsigned(255));
  else if (volume.drive)
    volume.biosUnit = 0x80 + *volume.drive;
  if (node.Has("driveMapFails")) {
    Node list = node.Key("driveMapFails");
    if (!list.value().is_array()) list.Fail("expected a list of \"0x48\" and \"0x08\"");
    // Each listed category sets its flag, so repeats have no further effect and an empty list sets
    // nothing.
    for (std::size_t i = 0; i < list.value().size(); ++i) {
      std::string category = list.At(i).String();
      if (category == "0x48")
        volume.driveMap48Fails = true;
      else if (category == "0x08")
        volume.driveMap08Fails = true;
      else
        list.At(i).Fail("expected \"0x48\" or \"0x08\"");
    }
  }
  if (node.Has("totalBytes")) volume.totalBytes = node.Key("totalBytes").Unsigned(UINT64_MAX);
  if (node.Has("freeBytes")) {
    // Each free amount is checked against totalBytes as read above, or against the SimVolume
    // default when totalBytes is absent, so that key must be read first.
    uint64_t total = volume.totalBytes;
    volume.freeBytes = node.Key("freeBytes").Sequence<uint64_t>([total](const Node& n) {
      uint64_t free = n.Unsigned(UINT64_MAX);
      if (free > total) n.Fail("free bytes exceed \"totalBytes\"");
      return free;
    });
  }
  if (node.Has("freeSpaceFails"))
    volume.freeSpaceFails =
        node.Key("freeSpaceFails").Sequence<bool>([](const Node& n) { return n.Bool(); });
  return volume;
}

SimBay ReadBay(const Node& root) {
  root.ExpectObject({"platform", "smartvsd", "deviceMap", "versionFails", "drives", "volumes"});
  SimBay bay;
  if (root.Has("platform")) {
    Node platform = root.Key("platform");
    // Accepts only 1 or 2; when the key is absent the SimBay default applies.
    bay.platform = static_cast<int>(platform.Unsigned(2));
    if (bay.platform < 1) platform.Fail("expected 1 or 2");
  }
  if (root.Has("smartvsd")) bay.smartvsd = root.Key("smartvsd").Bool();
  if (root.Has("deviceMap"))
    bay.deviceMap = static_cast<uint8_t>(root.Key("deviceMap").NumberOrHex(255));
  if (root.Has("versionFails")) bay.versionFails = root.Key("versionFails").Bool();
  if (root.Has("drives")) {
    Node list = root.Key("drives");
    if (!list.value().is_array()) list.Fail("expected a list");
    for (std::size_t i = 0; i < list.value().size(); ++i) {
      SimDrive drive = ReadDrive(list.At(i));
      // The driver of the older family speaks ATA only.
      if (drive.nvme && bay.platform == 1)
        list.At(i).Key("type").Fail("an NVMe drive needs platform 2");
      // Two entries for the same index are refused rather than letting the later one replace the
      // earlier.
      if (bay.drives[drive.index])
        list.At(i).Key("index").Fail("position " + std::to_string(drive.index) +
                                     " already holds a drive");
      bay.drives[drive.index] = std::move(drive);
    }
  }
  if (root.Has("volumes")) {
    Node list = root.Key("volumes");
    if (!list.value().is_array()) list.Fail("expected a list");
    for (std::size_t i = 0; i < list.value().size(); ++i)
      bay.volumes.push_back(ReadVolume(list.At(i)));
  }
  return bay;
}

// The library's message without its "[json.exception.…]" tag.
std::string Reason(const json::exception& e) {
  std::string_view text = e.what();
  // "[json.exception.type_error.302] type must be string" becomes "type must be string"; text
  // without the tag is returned unchanged.
  if (std::size_t tag = text.find("] "); text.starts_with("[json.") && tag != text.npos)
    text.remove_prefix(tag + 2);
  return std::string(text);
}

// Where the parser is in the document, so that a number the parser itself refuses (one beyond the
// range of a double, such as 1e400) is told by its JSON path like every other fault.
class PathTracker {
 public:
  // Returning true keeps every parsed value. Containers push a frame when they open; when they
  // close, the frame is popped and the container counts as one element of its parent.
  bool Follow(json::parse_event_t event, const json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        frames_.push_back({false, 0, {}});
        break;
      case json::parse_event_t::array_start:
        frames_.push_back({true, 0, {}});
        break;
      case json::parse_event_t::key:
        // Only the key of the member being read is needed, so each key replaces the one before it.
        if (!frames_.empty() && parsed.is_string()) frames_.back().key = parsed.get<std::string>();
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        if (!frames_.empty()) frames_.pop_back();
        ElementDone();
        break;
      case json::parse_event_t::value:
        ElementDone();
        break;
    }
    return true;
  }

  // Frames still open when the parser stops give the position of the fault: after two values in
  // {"a": [1, 2, 1e400]}, the path is "$.a[2]".
  std::string Path() const {
    std::string path = "$";
    for (const Frame& frame : frames_)
      path += frame.array ? "[" + std::to_string(frame.count) + "]" : "." + frame.key;
    return path;
  }

 private:
  struct Frame {
    bool array;
    std::size_t count;  // in a list: the elements read so far, so the index of the next
    std::string key;    // in an object: the key of the member being read
  };
  void ElementDone() {
    // Within an object, nothing is counted, because the key names the member.
    if (!frames_.empty() && frames_.back().array) ++frames_.back().count;
  }
  std::vector<Frame> frames_;
};

}  // namespace

// A syntax fault is told only by byte offset at "$", while a value the parser refuses is told by
// the tracked path. Once parsing succeeds, every fault comes from ReadBay's checks, and only one
// of bay or error is set.
SimBayLoad ParseSimBay(const std::string& text, const std::string& fileName) {
  SimBayLoad result;
  json document;
  PathTracker tracker;
  try {
    document = json::parse(text, [&tracker](int, json::parse_event_t event, json& parsed) {
      return tracker.Follow(event, parsed);
    });
  } catch (const json::parse_error& e) {
    result.error = fileName + ": $: not valid JSON (byte " + std::to_string(e.byte) + ")";
    return result;
  } catch (const json::exception& e) {
    // Anything else the parser refuses lies in a value: a number too large for a double.
    result.error = fileName + ": " + tracker.Path() + ": " + Reason(e);
    return result;
  }
  try {
    // Node keeps a reference to document, which lives until this function returns, beyond every
    // Node that ReadBay takes from it.
    result.bay = ReadBay(Node(document, "$"));
  } catch (const BayError& e) {
    result.error = fileName + ": " + e.path + ": " + e.what;
  } catch (const json::exception& e) {
    // Every fault is meant to be caught by the checks above; should one slip through, it is
    // still a refused file, never an abort.
    result.error = fileName + ": $: " + Reason(e);
  }
  return result;
}

SimBayLoad LoadSimBay(const std::string& path) {
  auto refuse = [&path](const std::string& why) {
    return SimBayLoad{std::nullopt, path + ": " + why};
  };
  // Non-blocking, so that a pipe left under the name cannot hang the start; only a regular file
  // of a bounded size is read, so that a device such as /dev/zero cannot exhaust the memory.
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  // errno is read right after the failed call, before anything else can change it.
  if (!fd) return refuse(std::string("cannot be read: ") + std::strerror(errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0)
    return refuse(std::string("cannot be read: ") + std::strerror(errno));
  // Pipes, devices and directories are refused before any read.
  if (!S_ISREG(info.st_mode)) return refuse("not a regular file");
  const std::string tooLarge =
      "larger than " + std::to_string(SIM_BAY_FILE_LIMIT / (1024 * 1024)) + " MiB";
  if (static_cast<uint64_t>(info.st_size) > SIM_BAY_FILE_LIMIT) return refuse(tooLarge);
  std::string text;
  // The size from fstat is only an estimate used to reserve space; the loop below reads until end
  // of file regardless.
  text.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    // A read cut short by a signal is retried rather than refusing the file.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refuse(std::string("cannot be read: ") + std::strerror(errno));
    if (n == 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
    if (text.size() > SIM_BAY_FILE_LIMIT) return refuse(tooLarge);  // it grew while being read
  }
  return ParseSimBay(text, path);
}

}  // namespace dv::sim

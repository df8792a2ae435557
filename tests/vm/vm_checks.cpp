// Host-side checks of what the test machine reported (run by run-vm after the guest powered
// off): the Linux channel against smartctl on emulated AHCI and IDE disks, IDENTIFY through a
// mounted volume, the reasons given for devices that cannot answer, diskvigil-probe (on the
// emulated disks, on NVMe disks one of which reports critical warnings, on a 3 TB disk and a USB
// stick, and on the drive list it finds itself), an unprivileged user served through the
// privileged helper exactly as root is, and the monitor run by that user on a desktop of the
// guest's own.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

struct Section {
  int rc = -1;
  std::string out;
  std::string err;
};

// The emulated ATA disks as run-vm sets them up, by their role in the guest (which device node
// each got is in the guest's "disks" section).
struct Disk {
  const char* role;
  const char* model;  // as given to QEMU, leading blanks included
  const char* serial;
};
const Disk kDisks[] = {{"ahci", "  DV LEADING BLANKS", "DVAHCI0001"},
                       {"ide", "DV IDE DISK", "DVIDE00002"}};
const char* kVolume = "/mnt/dv volume";

std::map<std::string, Section> ReadSections() {
  std::map<std::string, Section> sections;
  const char* path = std::getenv("DV_VM_OUTPUT");
  if (!path) return sections;
  std::ifstream file(path);
  std::string line, name;
  Section* current = nullptr;
  bool inErr = false;
  std::smatch m;
  const std::regex start("^=== dv section (\\S+) rc=(\\d+)\\s*$");
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (std::regex_match(line, m, start)) {
      name = m[1];
      current = &sections[name];
      current->rc = std::stoi(m[2]);
      inErr = false;
    } else if (current && line == "=== dv stderr " + name) {
      inErr = true;
    } else if (line.rfind("=== dv end ", 0) == 0) {
      current = nullptr;
    } else if (current) {
      (inErr ? current->err : current->out) += line + "\n";
    }
  }
  return sections;
}

const std::map<std::string, Section>& Sections() {
  static const std::map<std::string, Section> sections = ReadSections();
  return sections;
}

const Section& Get(const std::string& name) {
  static const Section missing;
  auto it = Sections().find(name);
  if (it == Sections().end()) {
    ADD_FAILURE() << "the guest wrote no section " << name;
    return missing;
  }
  return it->second;
}

// The JSON a section printed; the program must have ended cleanly (a sanitizer's finding ends it
// with another code even after the output is complete).
json Json(const std::string& name, int rc = 0) {
  const Section& section = Get(name);
  EXPECT_EQ(section.rc, rc) << name << " failed:\n" << section.err;
  json parsed = json::parse(section.out, nullptr, false);
  if (parsed.is_discarded())
    ADD_FAILURE() << name << " did not print JSON:\n" << section.out << section.err;
  return parsed;
}

// The device node the guest found for a disk's role ("ahci", "nvme-good", …).
std::string Device(const std::string& role) {
  std::istringstream lines(Get("disks").out);
  for (std::string name, node; lines >> name >> node;)
    if (name == role) return node;
  ADD_FAILURE() << "the guest found no disk for " << role << ":\n" << Get("disks").out;
  return "/dev/<no " + role + ">";
}

std::string Trim(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A field of smartctl's information section ("Device Model:     X").
std::string Field(const std::string& text, const std::string& label) {
  std::smatch m;
  if (std::regex_search(text, m, std::regex(label + ":\\s+([^\\n]*)"))) return Trim(m[1]);
  return "<no " + label + ">";
}

uint16_t Word(const std::string& hex, int n) {
  return static_cast<uint16_t>(
      std::stoul(hex.substr(4 * n + 2, 2) + hex.substr(4 * n, 2), nullptr, 16));
}

// The identify text of `words` words from `first`, each word's high byte first.
std::string Text(const std::string& hex, int first, int words) {
  std::string text;
  for (int n = first; n < first + words; ++n) {
    uint16_t w = Word(hex, n);
    text += static_cast<char>(w >> 8);
    text += static_cast<char>(w & 0xFF);
  }
  return text;
}

json ReportDrive(const json& report, const std::string& device) {
  for (const json& drive : report["drives"])
    if (drive["device"] == device) return drive;
  ADD_FAILURE() << "the report has no drive " << device;
  return json::object();
}

TEST(VmGuest, TheDisksCameUpAndTheVolumeIsMounted) {
  ASSERT_NE(std::getenv("DV_VM_OUTPUT"), nullptr) << "run by tests/vm/run-vm";
  const Section& modules = Get("modules");
  for (const char* disk : {"sda\n", "sdb\n", "sdc\n", "sdd\n", "sde\n", "nvme0n1\n", "nvme1n1\n"})
    EXPECT_NE(modules.out.find(disk), std::string::npos) << "no " << disk << modules.out;
  EXPECT_EQ(Device("stick"), "/dev/sda")
      << "the USB stick takes the first letter, before the SATA disks";
  for (const char* role : {"ahci", "ide", "scsi", "large"})
    EXPECT_EQ(Device(role).rfind("/dev/sd", 0), 0u) << role;
  for (const char* role : {"nvme-good", "nvme-warning"})
    EXPECT_EQ(Device(role).rfind("/dev/nvme", 0), 0u) << role;
  EXPECT_EQ(Get("mount").rc, 0) << Get("mount").err;
}

TEST(VmGuest, IdentifyDataMatchesSmartctl) {
  json report = Json("report");
  for (const Disk& disk : kDisks) {
    SCOPED_TRACE(disk.role);
    std::string name = disk.role;
    const Section& info = Get("smartctl-" + name);
    json drive = ReportDrive(report, Device(disk.role));
    ASSERT_TRUE(drive["identify"].is_string()) << drive.dump();
    std::string hex = drive["identify"];
    ASSERT_EQ(hex.size(), 1024u);
    // The raw sector keeps the drive's own padding: leading blanks included.
    EXPECT_EQ(Text(hex, 27, 20).substr(0, std::string(disk.model).size()), disk.model);
    EXPECT_EQ(Trim(Text(hex, 27, 20)), Field(info.out, "Device Model"));
    EXPECT_EQ(Trim(Text(hex, 10, 10)), Field(info.out, "Serial Number"));
    EXPECT_EQ(Trim(Text(hex, 23, 4)), Field(info.out, "Firmware Version"));
    EXPECT_EQ(Field(info.out, "Serial Number"), disk.serial);
    // Every word smartctl shows on its own, geometry included, is the word the channel read.
    const Section& words = Get("identify-" + name);
    std::regex row("^\\s*(\\d+)\\s+0x([0-9a-f]{4})\\s");
    int compared = 0;
    std::istringstream lines(words.out);
    for (std::string line; std::getline(lines, line);) {
      std::smatch m;
      if (!std::regex_search(line, m, row)) continue;
      int n = std::stoi(m[1]);
      EXPECT_EQ(Word(hex, n), std::stoul(m[2], nullptr, 16)) << "identify word " << n;
      ++compared;
    }
    EXPECT_GT(compared, 30) << "too few identify words to compare:\n" << words.out;
  }
}

TEST(VmGuest, VerdictAndAttributesMatchSmartctl) {
  json report = Json("report");
  for (const Disk& disk : kDisks) {
    SCOPED_TRACE(disk.role);
    const Section& info = Get("smartctl-" + std::string(disk.role));
    json drive = ReportDrive(report, Device(disk.role));
    EXPECT_EQ(drive["enable"], 1);
    EXPECT_NE(info.out.find("self-assessment test result: PASSED"), std::string::npos);
    EXPECT_EQ(drive["status"], 0) << "RETURN STATUS: " << drive.dump();
    ASSERT_TRUE(drive["values"].is_string() && drive["thresholds"].is_string()) << drive.dump();
    std::string values = drive["values"], thresholds = drive["thresholds"];
    auto byte = [](const std::string& hex, std::size_t i) {
      return std::stoul(hex.substr(2 * i, 2), nullptr, 16);
    };
    // ID# ATTRIBUTE_NAME FLAG VALUE WORST THRESH TYPE UPDATED WHEN_FAILED RAW_VALUE
    std::regex row(
        "^\\s*(\\d+) "
        "\\S+\\s+0x([0-9a-f]{4})\\s+(\\d+)\\s+(\\d+)\\s+(\\d+)\\s+\\S+\\s+\\S+\\s+\\S+\\s+(\\d+)(.*"
        ")$");
    int compared = 0;
    std::istringstream lines(info.out);
    for (std::string line; std::getline(lines, line);) {
      std::smatch m;
      if (!std::regex_match(line, m, row)) continue;
      unsigned id = std::stoul(m[1]);
      std::size_t entry = 2;
      while (entry < 362 && byte(values, entry) != id) entry += 12;
      ASSERT_LT(entry, 362u) << "attribute " << id << " not in the value sector";
      EXPECT_EQ(byte(values, entry + 1) | byte(values, entry + 2) << 8,
                std::stoul(m[2], nullptr, 16))
          << id;
      EXPECT_EQ(byte(values, entry + 3), std::stoul(m[3])) << id;
      EXPECT_EQ(byte(values, entry + 4), std::stoul(m[4])) << id;
      EXPECT_EQ(byte(thresholds, entry), id) << "threshold entry of " << id;
      EXPECT_EQ(byte(thresholds, entry + 1), std::stoul(m[5])) << id;
      uint64_t raw = 0;
      for (int b = 5; b >= 0; --b) raw = raw << 8 | byte(values, entry + 5 + b);
      // smartctl prints some raw values in parts ("31 (Min/Max 31/31)"): then only the first.
      uint64_t shown = std::stoull(m[6]);
      EXPECT_EQ(Trim(m[7]).empty() ? raw : raw & 0xFFFF, shown) << "raw value of " << id;
      ++compared;
    }
    EXPECT_GE(compared, 5) << info.out;
  }
}

TEST(VmGuest, IdentifyThroughAMountedVolumeReachesItsDisk) {
  json report = Json("report");
  json found;
  for (const json& volume : report["volumes"])
    if (volume["root"] == kVolume) found = volume;
  ASSERT_TRUE(found.is_object()) << "the volume is not listed: " << report["volumes"].dump();
  ASSERT_TRUE(found["identify"].is_string()) << found.dump();
  EXPECT_EQ(Trim(Text(found["identify"], 10, 10)), "DVIDE00002");
  EXPECT_GT(found["totalBytes"].get<uint64_t>(), 50'000'000u);
  EXPECT_LE(found["freeBytes"].get<uint64_t>(), found["totalBytes"].get<uint64_t>());
}

TEST(VmGuest, TheHelperAnswersEveryRequestAsTheDrivesAnswerRoot) {
  ASSERT_EQ(Get("setcap").rc, 0) << Get("setcap").err;
  json report = Json("report");
  // A user who may not open the disks: every sector, verdict, volume and reason as for root.
  EXPECT_EQ(Json("report-nobody-helper"), report);
  // Root without CAP_SYS_RAWIO opens the disk, and the helper sends what the kernel refused.
  EXPECT_EQ(Json("report-norawio-helper")["drives"][0], ReportDrive(report, Device("ahci")));
}

TEST(VmGuest, DevicesThatCannotAnswerSayWhy) {
  json scsi = ReportDrive(Json("report"), Device("scsi"));
  EXPECT_EQ(scsi["opened"], true);
  EXPECT_TRUE(scsi["identify"].is_null());
  EXPECT_EQ(scsi["status"], -1);
  EXPECT_NE(scsi["error"].dump().find(Device("scsi") + ": not an ATA device"), std::string::npos)
      << scsi.dump();

  struct Case {
    const char* section;
    bool opened;
    std::string reason;
  };
  const Case cases[] = {
      {"report-missing", false, "/dev/sdz: no such device"},
      {"report-nobody", false, Device("ahci") + ": permission refused"},
      {"report-norawio", true,
       Device("ahci") + ": permission refused: ATA pass-through needs the CAP_SYS_RAWIO"},
  };
  for (const Case& c : cases) {
    json drive = Json(c.section)["drives"][0];
    EXPECT_EQ(drive["opened"], c.opened) << c.section;
    EXPECT_TRUE(drive["identify"].is_null()) << c.section;
    EXPECT_EQ(drive["status"], -1) << c.section;
    EXPECT_NE(drive["error"].dump().find(c.reason), std::string::npos)
        << c.section << ": " << drive["error"];
  }
}

class VmProbe : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DV_VM_PROBE")) GTEST_SKIP() << "diskvigil-probe is not built";
  }
};

TEST_F(VmProbe, ReportsTheEmulatedDisksAsSmartctlDoes) {
  const Section& run = Get("probe");
  EXPECT_EQ(run.rc, 0) << run.err;
  json probe = Json("probe");
  json report = Json("report");
  EXPECT_EQ(probe["platform"], 2);
  EXPECT_EQ(probe["nothingToMonitor"], 0);
  ASSERT_EQ(probe["drives"].size(), 4u);
  for (int i = 0; i < 2; ++i) {
    const Disk& disk = kDisks[i];
    SCOPED_TRACE(disk.role);
    const json& drive = probe["drives"][i];
    const Section& info = Get("smartctl-" + std::string(disk.role));
    EXPECT_EQ(drive["present"], 1);
    EXPECT_EQ(drive["isAta"], 1);
    EXPECT_EQ(drive["protocol"], "ata");
    EXPECT_EQ(drive["smartCapable"], 1);
    EXPECT_EQ(drive["startupStatus"], 0);
    EXPECT_EQ(drive["failed"], 0);
    // Leading blanks are gone after the fix-up; trailing padding stays.
    EXPECT_EQ(Trim(drive["model"]), Field(info.out, "Device Model"));
    EXPECT_EQ(drive["model"].get<std::string>().substr(0, 2), "DV");
    EXPECT_EQ(Trim(drive["serial"]), Field(info.out, "Serial Number"));
    EXPECT_EQ(Trim(drive["firmware"]), Field(info.out, "Firmware Version"));
    std::string hex = ReportDrive(report, Device(disk.role))["identify"];
    bool current = Word(hex, 53) & 1;
    EXPECT_EQ(drive["cylinders"], Word(hex, current ? 54 : 1));
    EXPECT_EQ(drive["heads"], Word(hex, current ? 55 : 3));
    EXPECT_EQ(drive["sectors"], Word(hex, current ? 56 : 6));
  }
  EXPECT_EQ(probe["drives"][2]["present"], 0) << "the SCSI disk is not an ATA drive";
  EXPECT_TRUE(probe["drives"][2]["protocol"].is_null());
  EXPECT_EQ(probe["drives"][3]["present"], 0);
  bool onIde = false;
  for (const json& volume : probe["drives"][1]["volumes"]) onIde |= volume["root"] == kVolume;
  EXPECT_TRUE(onIde) << "the volume is not listed under the IDE disk";
  EXPECT_TRUE(probe["drives"][0]["volumes"].empty());
}

TEST_F(VmProbe, AUserWithoutAWorkingHelperIsToldWhyOnStderrAndInTheSystemLog) {
  const Section& run = Get("probe-nobody");
  EXPECT_EQ(run.rc, 3);
  EXPECT_NE(run.err.find("could not obtain a handle to any physical drive"), std::string::npos)
      << run.err;
  // The helper beside the probe had no capabilities yet. Without --drives the first position is
  // the first internal disk in physical order: the IDE disk of the chipset.
  const std::string reason =
      Device("ide") +
      ": permission refused and no working helper: /bin/diskvigil-ata cannot stand in: "
      "it lacks CAP_SYS_RAWIO";
  EXPECT_NE(run.err.find("diskvigil-probe: " + reason), std::string::npos) << run.err;
  EXPECT_EQ(Json("probe-nobody", 3)["message"],
            "Diskvigil could not obtain a handle to any physical drive.\nDiskvigil will now shut "
            "down.  ")
      << "the reason is not part of the message";
  const Section& log = Get("syslog");
  bool logged = false;
  std::istringstream lines(log.out);
  for (std::string line; std::getline(lines, line);)
    logged |= line.find("diskvigil-probe[") != std::string::npos &&
              line.find(reason) != std::string::npos;
  EXPECT_TRUE(logged) << "not in the system log:\n" << log.out;
  // An NVMe controller's admin commands need another capability, and the reason says which.
  const Section& nvme = Get("probe-nobody-nvme");
  EXPECT_EQ(nvme.rc, 3);
  EXPECT_NE(nvme.err.find("diskvigil-probe: " + Device("nvme-good") +
                          ": permission refused and no working helper: /bin/diskvigil-ata cannot "
                          "stand in: it lacks CAP_SYS_ADMIN"),
            std::string::npos)
      << nvme.err;
}

// The report without the times of its incidents, which are the clock's.
json WithoutTimes(json report) {
  for (auto& drive : report["drives"])
    for (auto& incident : drive["incidents"]) incident = "<time stamp>";
  return report;
}

// The bay the guest captured in section `capture` (by the probe of section `probe`, which ended
// with `rc`) replayed on the host: the same report must come of it.
void ExpectCaptureReplays(const std::string& capture, const std::string& probe, int rc) {
  const Section& captured = Get(capture);
  ASSERT_EQ(captured.rc, 0) << captured.err;
  json guest = Json(probe, rc);
  char folder[] = "/tmp/dv-vm-capture.XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string dir = folder;
  std::ofstream(dir + "/bay.json") << captured.out;
  const std::string command = std::string(std::getenv("DV_VM_PROBE")) + " --simulate " + dir +
                              "/bay.json --state-dir " + dir + "/state > " + dir + "/report.json";
  int status = std::system(command.c_str());
  std::ifstream in(dir + "/report.json");
  json host = json::parse(in, nullptr, false);
  std::system(("rm -rf " + dir).c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == rc) << command;
  EXPECT_EQ(WithoutTimes(host), WithoutTimes(guest)) << "on the host:\n"
                                                     << host.dump(1) << "\nin the guest:\n"
                                                     << guest.dump(1);
}

TEST_F(VmProbe, ACaptureOfTheDisksReplaysOnTheHostToTheSameReport) {
  ExpectCaptureReplays("capture", "capture-probe", 0);
}

TEST_F(VmProbe, AUserServedByTheHelperSeesTheDisksExactlyAsRootDoes) {
  ASSERT_EQ(Get("setcap").rc, 0) << Get("setcap").err;
  json asRoot = Json("probe");
  json asUser = Json("probe-nobody-helper");
  EXPECT_EQ(asUser, asRoot) << "as root:\n" << asRoot.dump(1) << "\nas nobody:\n" << asUser.dump(1);
  // The NVMe disks (their admin commands through the helper), the large disk and the stick too;
  // a drive failed, so both runs end with 1.
  json newAsRoot = WithoutTimes(Json("probe-new", 1));
  json newAsUser = WithoutTimes(Json("probe-new-helper", 1));
  EXPECT_EQ(newAsUser, newAsRoot) << "as root:\n"
                                  << newAsRoot.dump(1) << "\nas nobody:\n"
                                  << newAsUser.dump(1);
}

// The number a field of smartctl's starts with, thousands separators and all
// ("3,000,000,000,000 bytes [3.00 TB]", "50 Celsius", "0%", "0x09").
uint64_t Number(const std::string& text) {
  const std::string first = text.substr(0, text.find(' '));
  if (first.rfind("0x", 0) == 0) return std::stoull(first, nullptr, 16);
  std::string digits;
  for (char c : first)
    if (c >= '0' && c <= '9') digits += c;
  return digits.empty() ? 0 : std::stoull(digits);
}

TEST_F(VmProbe, EachNewKindOfDiskIsReportedAsSmartctlReportsIt) {
  // As a user served by the helper: the NVMe disks, the 3 TB disk and the USB stick.
  json probe = Json("probe-new-helper", 1);
  ASSERT_EQ(probe["drives"].size(), 4u);
  EXPECT_EQ(probe["nothingToMonitor"], 0);
  const struct {
    int position;
    const char* role;
    bool failed;
  } nvmeDisks[] = {{0, "nvme-good", false}, {1, "nvme-warning", true}};
  for (const auto& disk : nvmeDisks) {
    SCOPED_TRACE(disk.role);
    const json& drive = probe["drives"][disk.position];
    const std::string info = Get("smartctl-" + std::string(disk.role)).out;
    EXPECT_EQ(drive["present"], 1);
    EXPECT_EQ(drive["protocol"], "nvme");
    EXPECT_EQ(drive["smartCapable"], 1);
    EXPECT_EQ(Trim(drive["model"]), Field(info, "Model Number"));
    EXPECT_EQ(Trim(drive["serial"]), Field(info, "Serial Number"));
    EXPECT_EQ(Trim(drive["firmware"]), Field(info, "Firmware Version"));
    EXPECT_EQ(drive["capacityMB"], Number(Field(info, "Namespace 1 Size/Capacity")) / 1000000)
        << info;
    EXPECT_TRUE(drive["identify"].is_null());
    EXPECT_TRUE(drive["pio"].is_null());
    // The verdict, and the values of the health log as smartctl read them.
    EXPECT_NE(info.find(disk.failed ? "self-assessment test result: FAILED!"
                                    : "self-assessment test result: PASSED"),
              std::string::npos)
        << info;
    EXPECT_EQ(drive["startupStatus"], disk.failed ? 1 : 0);
    EXPECT_EQ(drive["failed"], disk.failed ? 1 : 0);
    EXPECT_EQ(drive["incidents"].size(), disk.failed ? 1u : 0u) << "the incident is recorded";
    const json& nvme = drive["nvme"];
    ASSERT_TRUE(nvme.is_object()) << drive.dump();
    EXPECT_EQ(nvme["criticalWarning"], Number(Field(info, "Critical Warning")));
    EXPECT_EQ(nvme["criticalWarning"], disk.failed ? 9 : 0);
    EXPECT_EQ(nvme["temperatureC"], Number(Field(info, "Temperature")));
    EXPECT_EQ(nvme["availableSpare"], Number(Field(info, "Available Spare")));
    EXPECT_EQ(nvme["spareThreshold"], Number(Field(info, "Available Spare Threshold")));
    EXPECT_EQ(nvme["percentageUsed"], Number(Field(info, "Percentage Used")));
    EXPECT_EQ(nvme["mediaErrors"], Number(Field(info, "Media and Data Integrity Errors")));
    EXPECT_EQ(nvme["powerOnHours"], Number(Field(info, "Power On Hours")));
  }
  {
    SCOPED_TRACE("the 3 TB disk");
    const json& drive = probe["drives"][2];
    const std::string info = Get("smartctl-large").out;
    EXPECT_EQ(drive["protocol"], "ata");
    EXPECT_EQ(Trim(drive["model"]), Field(info, "Device Model"));
    EXPECT_EQ(Trim(drive["serial"]), Field(info, "Serial Number"));
    EXPECT_EQ(Trim(drive["firmware"]), Field(info, "Firmware Version"));
    // Past 137 GB and past 2 TiB: the 48-bit sector count, not words 60-61.
    EXPECT_EQ(drive["capacityMB"], Number(Field(info, "User Capacity")) / 1000000) << info;
    EXPECT_EQ(drive["capacityMB"], 3000000);
    EXPECT_EQ(drive["lbaDisplay"], true);
    EXPECT_EQ(drive["sectors"], 0x0FFFFFFF) << "the LBA row shows words 60-61, as before";
    EXPECT_NE(info.find("self-assessment test result: PASSED"), std::string::npos) << info;
    EXPECT_EQ(drive["startupStatus"], 0);
  }
  {
    SCOPED_TRACE("the USB stick");
    const json& drive = probe["drives"][3];
    // Its bridge takes no ATA pass-through, and smartctl finds no health to read there either.
    EXPECT_EQ(drive["present"], 0);
    EXPECT_TRUE(drive["protocol"].is_null());
    EXPECT_EQ(Get("smartctl-stick").out.find("self-assessment test result"), std::string::npos)
        << Get("smartctl-stick").out;
  }
}

TEST_F(VmProbe, TheDefaultDriveListSkipsTheStickAndTakesTheFirstFourInternalDisks) {
  // By physical path: the chipset's IDE disk, the two NVMe controllers, the first AHCI port. The
  // USB stick (the first device letter) and the virtio disk are no candidates, and the 3 TB disk
  // on the second AHCI port would be the fifth.
  json probe = Json("probe-default", 1);
  const char* serials[] = {"DVIDE00002", "DVNVME0001", "DVNVME0002", "DVAHCI0001"};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(Trim(probe["drives"][i]["serial"]), serials[i]) << "position " << i;
  EXPECT_EQ(probe["drives"][1]["protocol"], "nvme");
  EXPECT_EQ(probe["drives"][3]["protocol"], "ata");
}

TEST_F(VmProbe, ACaptureOfTheNvmeDisksReplaysOnTheHostToTheSameReport) {
  // One of them reports critical warnings: both runs end with 1.
  ExpectCaptureReplays("capture-nvme", "capture-nvme-probe", 1);
}

// The monitor itself, run as nobody on the guest's own desktop (Xvfb and trayer, driven by
// xdotool); its screenshots are kept in the work folder's screens/.
class VmDesktop : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DV_VM_DESKTOP")) GTEST_SKIP() << "diskvigil is not built";
    const Section& start = Get("desktop-start");
    ASSERT_EQ(start.rc, 0) << "the guest's desktop did not start:\n" << start.out << start.err;
  }

  // The steps the guest script saw, in order, each a line of the section's output.
  static void ExpectSteps(const std::string& name, const std::vector<std::string>& steps) {
    const Section& run = Get(name);
    std::size_t at = 0;
    for (const std::string& step : steps) {
      const std::size_t found = run.out.find(step + "\n", at);
      EXPECT_NE(found, std::string::npos) << name << ": not seen: " << step << "\nseen:\n"
                                          << run.out << "error output:\n"
                                          << run.err;
      if (found != std::string::npos) at = found + step.size();
    }
  }
};

TEST_F(VmDesktop, WithoutAWorkingHelperTheBoxTellsAndTheReasonGoesToStderrAndTheSystemLog) {
  ExpectSteps("desktop-unreachable", {"box shown", "monitor user 65534", "monitor ended rc=0"});
  const std::string reason =
      Device("ahci") +
      ": permission refused and no working helper: /bin/diskvigil-ata cannot stand in: "
      "it lacks CAP_SYS_RAWIO";
  const Section& run = Get("desktop-unreachable");
  EXPECT_NE(run.err.find("diskvigil: " + reason), std::string::npos) << run.err;
  const Section& log = Get("desktop-syslog");
  bool logged = false;
  std::istringstream lines(log.out);
  for (std::string line; std::getline(lines, line);)
    logged |=
        line.find("diskvigil[") != std::string::npos && line.find(reason) != std::string::npos;
  EXPECT_TRUE(logged) << "not in the system log:\n" << log.out;
}

// The monitor's complaints on stderr, but for the one the guest's bare desktop earns: it runs no
// session bus, so failures reach no notification service (the dialog still shows them).
std::string Trouble(const std::string& err) {
  std::istringstream lines(err);
  std::string trouble;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("diskvigil: ", 0) == 0 && line.find("no session bus") == std::string::npos)
      trouble += line + "\n";
  return trouble;
}

TEST_F(VmDesktop, AUserServedByTheHelperIsMonitoredFromTheNotificationArea) {
  // The icon and the drive information window exist only when the start-up check reached drives.
  ExpectSteps("desktop-served", {"disclaimer shown", "monitor user 65534", "disclaimer closed",
                                 "icon shown", "sheet shown", "monitor running"});
  const Section& run = Get("desktop-served");
  EXPECT_EQ(Trouble(run.err), "") << "the monitor reported trouble";
}

TEST_F(VmDesktop, OnTheNvmeDisksTheMonitorWarnsOfTheFailingOne) {
  // The start-up check finds the critical warnings: the warning comes before the icon, and the
  // drive information window then opens (its screenshots are desktop-nvme-*.png).
  ExpectSteps("desktop-nvme",
              {"disclaimer shown", "monitor user 65534", "disclaimer closed", "warning shown",
               "warning closed", "icon shown", "sheet shown", "monitor running"});
  const Section& run = Get("desktop-nvme");
  EXPECT_EQ(Trouble(run.err), "") << "the monitor reported trouble";
}

}  // namespace

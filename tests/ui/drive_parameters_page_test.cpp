// The Drive Parameters page on drives of a simulated bay: which size display it picks, what its
// boxes show, which maker's logo it draws, and that nothing but the fields changes before the
// page is first shown.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "support/page_rig.h"
#include "ui/drive_parameters_page.h"

namespace dv {
namespace {

// Builds one bay drive's JSON: c, h and s are the current geometry, defaultC/H/S the default
// geometry (zero unless given), lba the LBA sector count, and word53 the value of identify word
// 53. Words 64, 49 and 52 are fixed, and the serial is "SN-" plus the index.
std::string Drive(int index, const std::string& model, int c, int h, int s, uint32_t lba,
                  int word53, int defaultC = 0, int defaultH = 0, int defaultS = 0) {
  return R"({"index": )" + std::to_string(index) + R"(, "smart": {}, "identify": {"model": ")" +
         model + R"(", "serial": "SN-)" + std::to_string(index) +
         R"(", "firmware": "FW1", "cylinders": )" + std::to_string(defaultC) + R"(, "heads": )" +
         std::to_string(defaultH) + R"(, "sectorsPerTrack": )" + std::to_string(defaultS) +
         R"(, "currentCylinders": )" + std::to_string(c) + R"(, "currentHeads": )" +
         std::to_string(h) + R"(, "currentSectorsPerTrack": )" + std::to_string(s) +
         R"(, "lbaSectors": )" + std::to_string(lba) + R"(, "words": {"53": )" +
         std::to_string(word53) + R"(, "64": 3, "49": "0x0100", "52": "0x0200"}}})";
}

// Four drives, one for each way the size can be shown.
const std::string kSizes = "{\"drives\": [" +
                           Drive(0, "ST39140A", 16383, 16, 63, 16383u * 16 * 63, 3) + ", " +
                           Drive(1, "WDC AC2540", 1024, 16, 63, 1032192, 3) + ", " +
                           Drive(2, "QUANTUM", 1024, 16, 63, 20000000, 3) + ", " +
                           Drive(3, "Maxtor", 1024, 16, 63, 1032192, 0, 980, 10, 17) + "]}";

// Capacities are bytes over a million at 512 bytes a sector. Drive 0: 16383 × 16 × 63 = 16514064
// sectors → 8455, shown with the LBA count and with heads and cylinders at 0. Drive 1: 1024 × 16 ×
// 63 = 1032192 → 528. Drive 2 keeps 528 from its geometry despite 20000000 LBA sectors. Drive 3
// has word 53 at 0 and uses its default geometry: 980 × 10 × 17 = 166600 → 85.
TEST(CPPDParams, ShowsLbaOrGeometryAsTheDriveDemands) {
  const struct {
    int drive;
    const char* what;
    const char* capacity;
    const char* heads;
    const char* cylinders;
    const char* sectors;
    const char* label;
    bool geometryEnabled;
  } cases[] = {
      {0, "8.4 GB limit with an equal LBA count", "8455", "0", "0", "16514064",
       "LBA Sectors:", false},
      {1, "528 MB drive", "528", "16", "1024", "63", "Sectors/Track:", true},
      {2, "LBA count above the limit, geometry below it", "528", "16", "1024", "63",
       "Sectors/Track:", true},
      {3, "current geometry not valid: the default words", "85", "10", "980", "17",
       "Sectors/Track:", true},
      {0, "back to the large drive", "8455", "0", "0", "16514064", "LBA Sectors:", false},
  };
  test::PageRig rig(kSizes);
  CPPDParams page(rig.table());
  // The page must be shown first, because before its first showing only its fields change, not its
  // controls.
  test::ShowPage(page);
  for (const auto& c : cases) {
    page.ShowDriveParameters(c.drive);
    EXPECT_EQ(page.capacityEdit->text(), c.capacity) << c.what;
    EXPECT_EQ(page.headsEdit->text(), c.heads) << c.what;
    EXPECT_EQ(page.cylindersEdit->text(), c.cylinders) << c.what;
    EXPECT_EQ(page.sectorsEdit->text(), c.sectors) << c.what;
    EXPECT_EQ(page.sectorsLabelControl->text(), c.label) << c.what;
    // The heads and cylinders edits and their labels are enabled or greyed together, while the
    // sectors edit stays enabled in every case.
    for (QWidget* control :
         {static_cast<QWidget*>(page.headsEdit), static_cast<QWidget*>(page.cylindersEdit),
          static_cast<QWidget*>(page.headsLabel), static_cast<QWidget*>(page.cylindersLabel)})
      EXPECT_EQ(control->isEnabled(), c.geometryEnabled) << c.what;
    EXPECT_TRUE(page.sectorsEdit->isEnabled()) << c.what;
  }
}

TEST(CPPDParams, ShowsTheTextsModesAndLocation) {
  // The first position needs a drive, or the start-up probe finds nothing to monitor.
  test::PageRig rig(R"({"drives": [)" + Drive(0, "ST39140A", 1024, 16, 63, 1032192, 3) + ", " +
                    Drive(2, "WDC AC2540", 1024, 16, 63, 1032192, 3) +
                    R"(, {"index": 3, "smart": {}, "identify": {"model": "NO DMA",
                        "words": {"49": "0x0100", "63": "0x0100"}}}]})");
  CPPDParams page(rig.table());
  test::ShowPage(page);
  page.ShowDriveParameters(2);
  EXPECT_EQ(page.locationText->text(), "Drive 2");
  // The model is padded with blanks to 40 characters and the serial to 20; the firmware "FW1"
  // comes out as 8 characters.
  EXPECT_EQ(page.modelEdit->text(), QString("WDC AC2540").leftJustified(40, ' '))
      << "the model's 40 characters, trailing blanks kept";
  EXPECT_EQ(page.serialEdit->text(), QString("SN-2").leftJustified(20, ' '));
  EXPECT_EQ(page.firmwareEdit->text(), "FW1     ");
  EXPECT_EQ(page.pioEdit->text(), "4");
  EXPECT_EQ(page.dmaEdit->text(), "2");
  EXPECT_EQ(page.modelEdit->cursorPosition(), 0) << "a long text shows from its start";

  page.ShowDriveParameters(3);
  // Drive 3's identify gives only words 49 and 63, and its DMA box then reads -1.
  EXPECT_EQ(page.dmaEdit->text(), "-1") << "no DMA mode supported";
  EXPECT_EQ(page.locationText->text(), "Drive 3");
}

// 7814037168 blocks exceed 2^32 = 4294967296; times 512 bytes that is 4000787030016 bytes, shown
// as 4000787.
TEST(CPPDParams, ShowsAnNvmeDrivesSizeAndTextsAndNotApplicableForTheRest) {
  // A 4 TB namespace of 512-byte blocks: more blocks than 32 bits hold.
  test::PageRig rig(R"({"drives": [)" + Drive(0, "ST39140A", 1024, 16, 63, 1032192, 3) +
                    R"(, {"index": 1, "type": "nvme", "nvme": {"model": "Samsung SSD 990 PRO 4TB",
                      "serial": "S7KGNU0X", "firmware": "4B2QJXD7",
                      "namespaceBlocks": 7814037168, "blockBytes": 512}}]})");
  CPPDParams page(rig.table());
  test::ShowPage(page);
  page.ShowDriveParameters(1);
  EXPECT_EQ(page.capacityEdit->text(), "4000787");
  EXPECT_EQ(page.sectorsEdit->text(), "7814037168");
  EXPECT_EQ(page.sectorsLabelControl->text(), "LBA Sectors:");
  for (QLineEdit* edit : {page.headsEdit, page.cylindersEdit, page.pioEdit, page.dmaEdit})
    EXPECT_EQ(edit->text(), "n/a");
  EXPECT_FALSE(page.headsEdit->isEnabled()) << "greyed beside an LBA count, as for ATA";
  EXPECT_EQ(page.modelEdit->text(), QString("Samsung SSD 990 PRO 4TB").leftJustified(40, ' '));
  EXPECT_EQ(page.serialEdit->text(), QString("S7KGNU0X").leftJustified(20, ' '));
  EXPECT_EQ(page.firmwareEdit->text(), "4B2QJXD7");
  EXPECT_EQ(page.locationText->text(), "Drive 1");
  EXPECT_EQ(page.vendorLogo, UNKNOWN_VENDOR_LOGO);

  // Back to an ATA drive: its numbers again.
  page.ShowDriveParameters(0);
  // After the NVMe drive, an ATA drive gets its own numbers back, so "n/a" does not stay in the
  // boxes.
  EXPECT_EQ(page.pioEdit->text(), "4");
  EXPECT_EQ(page.headsEdit->text(), "16");
}

// The model is leading blanks skipped, then two case-sensitive characters: "st" falls to 20 like
// "XY". "1M" and "5MB" give 5 while "6M" and "0M" give 20. "FK-1" gives 4 with bitmap 0, and empty
// or all-blank models give 20.
TEST(VendorLogo, TakesTheFirstTwoCharactersAfterBlanksCaseSensitively) {
  const struct {
    const char* model;
    int32_t vendorLogo;
    int bitmap;
  } cases[] = {
      {"WDC AC2540", 0, 169}, {"Conner", 1, 166},    {"ST31277A", 2, 168},
      {"  ST31277A", 2, 168}, {"QUANTUM", 3, 167},   {"FK-1", 4, 0},
      {"1M", 5, 170},         {"5MB", 5, 170},       {"6M", 20, 187},
      {"0M", 20, 187},        {"Maxtor", 6, 190},    {"IBM-DTLA", 7, 228},
      {"SAMSUNG", 8, 229},    {"st31277a", 20, 187}, {"XY", 20, 187},
      {"S", 20, 187},         {"", 20, 187},         {"                    ", 20, 187},
  };
  for (const auto& c : cases) {
    std::string model(c.model);
    // Pads to 40 characters with NULs before the lookup.
    model.resize(40, '\0');
    EXPECT_EQ(VendorLogo(model), c.vendorLogo) << '"' << c.model << '"';
    EXPECT_EQ(VendorLogoBitmap(VendorLogo(model)), c.bitmap) << '"' << c.model << '"';
  }
}

TEST(CPPDParams, DrawsTheMakersLogoCentredOnItsPoint) {
  // The bay gives the model with its leading blanks, as a drive sends it.
  test::PageRig rig(R"({"drives": [)" + Drive(0, "  ST31277A", 1024, 16, 63, 1032192, 3) + ", " +
                    Drive(1, "FK-301", 1024, 16, 63, 1032192, 3) + ", " +
                    Drive(2, "XY-2000", 1024, 16, 63, 1032192, 3) + "]}");
  CPPDParams page(rig.table());
  test::ShowPage(page);
  const int x = CPPDParams::LOGO_X, y = CPPDParams::LOGO_Y;

  page.ShowDriveParameters(0);
  QImage image = page.grab().toImage();
  EXPECT_TRUE(test::PictureDrawnAt(image, page, 168, x, y));

  // FK gives bitmap 0, so the page must erase the earlier 168 and draw nothing in its place, not
  // even the 187 frame.
  page.ShowDriveParameters(1);
  image = page.grab().toImage();
  EXPECT_FALSE(test::PictureDrawnAt(image, page, 168, x, y)) << "the old logo is gone";
  EXPECT_FALSE(test::PictureDrawnAt(image, page, 187, x, y)) << "not even the frame";

  page.ShowDriveParameters(2);
  EXPECT_TRUE(test::PictureDrawnAt(page.grab().toImage(), page, 187, x, y));
}

// Before the first showing, ShowDriveParameters fills capacityMB, model and location but leaves
// every control at its constructed text, and heads stays enabled although drive 1 would grey it.
TEST(CPPDParams, BeforeItsFirstShowingOnlyTheFieldsChange) {
  test::PageRig rig(R"({"drives": [)" + Drive(0, "Maxtor", 1024, 16, 63, 1032192, 3) + ", " +
                    Drive(1, "ST39140A", 16383, 16, 63, 16383u * 16 * 63, 3) + "]}");
  CPPDParams page(rig.table());
  EXPECT_EQ(page.modelEdit->text(), "No Drive Selected");
  EXPECT_EQ(page.capacityEdit->text(), "1");
  page.ShowDriveParameters(1);
  EXPECT_EQ(page.capacityMB, 8455u);
  EXPECT_EQ(page.model.trimmed(), "ST39140A");
  EXPECT_EQ(page.modelEdit->text(), "No Drive Selected") << "the controls wait";
  EXPECT_EQ(page.location, "Drive 1");
  EXPECT_TRUE(page.headsEdit->isEnabled());

  // The first showing shows the drive the window has selected: none is open, so drive 0.
  test::ShowPage(page);
  // Drive 0 is 1024 × 16 × 63 sectors, which gives 528.
  EXPECT_EQ(page.locationText->text(), "Drive 0");
  EXPECT_EQ(page.capacityEdit->text(), "528");
}

}  // namespace
}  // namespace dv

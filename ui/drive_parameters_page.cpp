/*
 * Builds the Drive Parameters page and fills it from the drive table. DriveParametersOf turns one
 * drive record into plain values, ShowDriveParameters copies them into the page's fields, and
 * DoDataExchange moves the fields into the controls. The controls are touched only once the page's
 * window exists. The maker's logo comes from matching the model's first two characters in
 * LOGO_TABLE, and OnPaint draws its bitmap through a picture layer. A font change places every
 * control again from its dialog-unit rectangle.
 */
#include "ui/drive_parameters_page.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include "engine/identify.h"
#include "ui/data_exchange.h"
#include "ui/info_sheet_globals.h"
#include "ui/picture_layer.h"
#include "ui/transparent_bitmap.h"

namespace dv {
namespace {

struct LogoEntry {
  char first;
  char second;
  int32_t vendorLogo;
  int bitmap;  // 0: none
};

// VendorLogo searches this table by character pair and VendorLogoBitmap by vendorLogo, and each
// takes the first match. Entry 4 has bitmap 0, so that maker gets no picture at all.
constexpr LogoEntry LOGO_TABLE[] = {
    {'W', 'D', 0, 169}, {'C', 'o', 1, 166}, {'S', 'T', 2, 168}, {'Q', 'U', 3, 167},
    {'F', 'K', 4, 0},   {'M', 'a', 6, 190}, {'I', 'B', 7, 228}, {'S', 'A', 8, 229},
};
// Any model whose first character is 1 to 5 and whose second is 'M' shares this entry. It matches
// a range of characters, so it cannot be a single table row.
constexpr int32_t DIGIT_M_VENDOR_LOGO = 5;
constexpr int DIGIT_M_BITMAP = 170;
constexpr int UNKNOWN_VENDOR_BITMAP = 187;

// The length is passed, so embedded NULs stay in the text and each byte becomes one character.
QString Latin1(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QLineEdit* ReadOnlyEdit() {
  auto* edit = new QLineEdit;
  edit->setReadOnly(true);
  return edit;
}

}  // namespace

// Examples: "  WDC" skips the blanks, matches W, D and gives 0, and "3M" gives 5. An empty or
// all-blank model, or a pair in another case, gives UNKNOWN_VENDOR_LOGO. Characters past the model
// field's length are ignored.
int32_t VendorLogo(std::string_view model) {
  model = model.substr(0, MODEL_NUMBER.length);
  const std::size_t start = model.find_first_not_of(' ');
  const std::string_view rest =
      start == std::string_view::npos ? std::string_view() : model.substr(start);
  const char first = rest.size() > 0 ? rest[0] : '\0';
  const char second = rest.size() > 1 ? rest[1] : '\0';
  for (const LogoEntry& entry : LOGO_TABLE)
    if (entry.first == first && entry.second == second) return entry.vendorLogo;
  if (first >= '1' && first <= '5' && second == 'M') return DIGIT_M_VENDOR_LOGO;
  return UNKNOWN_VENDOR_LOGO;
}

// A number found nowhere yields 0, and so does 4 through its table bitmap; OnPaint then draws
// nothing. UNKNOWN_VENDOR_LOGO gets the frame picture.
int VendorLogoBitmap(int32_t vendorLogo) {
  for (const LogoEntry& entry : LOGO_TABLE)
    if (entry.vendorLogo == vendorLogo) return entry.bitmap;
  if (vendorLogo == DIGIT_M_VENDOR_LOGO) return DIGIT_M_BITMAP;
  if (vendorLogo == UNKNOWN_VENDOR_LOGO) return UNKNOWN_VENDOR_BITMAP;
  return 0;
}

DriveParameters DriveParametersOf(const DriveRecord& record, int index) {
  DriveParameters shown;
  shown.location = "Drive " + std::to_string(index);
  shown.geometry = ComputeDriveGeometry(record);
  shown.sectorsLabel = shown.geometry.lbaDisplay ? "LBA Sectors:" : "Sectors/Track:";
  shown.ataRows = !record.IsNvme();
  shown.pio = record.Word(51);
  // Word 52 is 0xFFFF when the drive supports no DMA mode: shown as -1, as the probe reports it.
  shown.dma = static_cast<int16_t>(record.Word(52));
  shown.firmware = DriveFirmware(record);
  shown.serial = DriveSerial(record);
  shown.model = DriveModel(record);
  // All 40 characters, not cut at a NUL: a model of one character followed by NULs is no
  // maker's.
  shown.vendorLogo =
      record.IsNvme()
          ? VendorLogo(shown.model)
          : VendorLogo(std::string_view(
                reinterpret_cast<const char*>(record.identify.data() + MODEL_NUMBER.offset),
                MODEL_NUMBER.length));
  return shown;
}

// The initialisers set every control pointer first; template_ is declared last, so it is built
// after all of them.
CPPDParams::CPPDParams(const CDriveTable& table, QWidget* parent)
    : CPropertyPage(QStringLiteral("Drive Parameters"), 327, 146, parent),
      headsEdit(ReadOnlyEdit()),
      cylindersEdit(ReadOnlyEdit()),
      sectorsLabelControl(new QLabel),
      headsLabel(new QLabel(QStringLiteral("Heads:"))),
      cylindersLabel(new QLabel(QStringLiteral("Cylinders:"))),
      capacityEdit(ReadOnlyEdit()),
      sectorsEdit(ReadOnlyEdit()),
      pioEdit(ReadOnlyEdit()),
      dmaEdit(ReadOnlyEdit()),
      locationText(new QLabel),
      modelEdit(ReadOnlyEdit()),
      serialEdit(ReadOnlyEdit()),
      firmwareEdit(ReadOnlyEdit()),
      table_(table),
      template_(*this, TemplateWidth(), TemplateHeight()) {
  auto label = [](const char* text) { return new QLabel(QString::fromLatin1(text)); };
  DialogTemplate& t = template_;
  // Rectangles are in dialog units (x, y, width, height); Place turns them into pixels with the
  // page's current font.
  t.Add(new QGroupBox(QStringLiteral("Drive Configuration")), 5, 3, 147, 139);
  t.Add(label("Capacity in Millions of Bytes:"), 12, 15, 134, 8);
  t.Add(capacityEdit, 100, 25, 46, 12);
  t.Add(label("Logical Drive Geometry:"), 12, 41, 134, 8);
  t.Add(headsLabel, 20, 54, 76, 8);
  t.Add(headsEdit, 100, 52, 46, 12);
  t.Add(cylindersLabel, 20, 68, 76, 8);
  t.Add(cylindersEdit, 100, 66, 46, 12);
  t.Add(sectorsLabelControl, 20, 82, 76, 8);
  t.Add(sectorsEdit, 100, 80, 46, 12);
  t.Add(label("Maximum Performance Features:"), 12, 97, 134, 8);
  t.Add(label("PIO:"), 20, 110, 18, 8);
  t.Add(pioEdit, 40, 108, 28, 12);
  t.Add(label("DMA:"), 76, 110, 22, 8);
  t.Add(dmaEdit, 100, 108, 28, 12);
  t.Add(label("Drive Location:"), 12, 127, 60, 8);
  t.Add(locationText, 76, 127, 70, 8);
  t.Add(new QGroupBox(QStringLiteral("Manufacturer Information")), 156, 3, 166, 139);
  t.Add(label("Model:"), 163, 87, 50, 8);
  t.Add(modelEdit, 216, 85, 100, 12);
  t.Add(label("Serial #:"), 163, 104, 50, 8);
  t.Add(serialEdit, 216, 102, 100, 12);
  t.Add(label("Firmware Rev.:"), 163, 121, 52, 8);
  t.Add(firmwareEdit, 216, 119, 100, 12);
  t.Place();
  // Each paint of the layer calls OnPaint with its painter. The DoDataExchange that follows shows
  // the initial fields, "No Drive Selected".
  new PictureLayer(*this, [this](QPainter& painter) { OnPaint(painter); });
  DoDataExchange(false);
}

void CPPDParams::DoDataExchange(bool saveAndValidate) {
  UpdateData(saveAndValidate, [this](DataExchange& dx) {
    // A row that means nothing for the drive shows that instead of a number.
    QString notApplicable = QString::fromLatin1(NOT_APPLICABLE_TEXT);
    // Only cylinders, heads, PIO and DMA pass through here. When ataRows is false, their edit is
    // bound to the local n/a text, so no numeric field is exchanged with it. Capacity and sectors
    // are always shown as numbers.
    auto number = [&](QLineEdit* edit, auto& value) {
      if (ataRows)
        dx.Text(edit, value);
      else
        dx.Text(edit, notApplicable);
    };
    dx.Text(capacityEdit, capacityMB);
    number(cylindersEdit, cylinders);
    number(headsEdit, heads);
    dx.Text(sectorsEdit, sectors);
    number(pioEdit, pio);
    dx.Text(locationText, location);
    dx.Text(firmwareEdit, firmware);
    dx.Text(serialEdit, serial);
    dx.Text(modelEdit, model);
    number(dmaEdit, dma);
    dx.Text(sectorsLabelControl, sectorsLabel);
  });
  // Long texts show from their start, as a read-only box should.
  if (!saveAndValidate)
    for (QLineEdit* edit : {capacityEdit, modelEdit, serialEdit, firmwareEdit})
      edit->setCursorPosition(0);
}

void CPPDParams::ShowDriveParameters(int index) {
  // An index outside 0 to 3, such as -1 for no selection, leaves both the fields and the controls
  // unchanged.
  if (index < 0 || index >= DRIVE_COUNT) return;
  const DriveParameters shown = DriveParametersOf(table_.drives[index], index);
  location = Latin1(shown.location);
  capacityMB = shown.geometry.capacityMB;
  cylinders = shown.geometry.cylinders;
  heads = shown.geometry.heads;
  sectors = shown.geometry.sectors;
  sectorsLabel = Latin1(shown.sectorsLabel);
  ataRows = shown.ataRows;
  pio = shown.pio;
  dma = shown.dma;
  firmware = Latin1(shown.firmware);
  serial = Latin1(shown.serial);
  model = Latin1(shown.model);
  vendorLogo = shown.vendorLogo;
  // Before the window exists only the fields change; OnInitDialog shows them later.
  if (!WindowExists()) return;
  // Heads and cylinders mean nothing beside an LBA count: they show greyed.
  for (QWidget* control :
       {static_cast<QWidget*>(cylindersEdit), static_cast<QWidget*>(headsEdit),
        static_cast<QWidget*>(cylindersLabel), static_cast<QWidget*>(headsLabel)})
    control->setEnabled(!shown.geometry.lbaDisplay);
  // Repaints the page so the logo follows the new vendorLogo.
  update();
  DoDataExchange(false);
}

void CPPDParams::OnInitDialog() {
  ShowDriveParameters(SheetSelectedDrive());
  // This second load covers the early returns of ShowDriveParameters (no window yet, or an index
  // out of range), so the controls always show the fields.
  DoDataExchange(false);
}

void CPPDParams::OnPaint(QPainter& painter) {
  if (const int bitmap = VendorLogoBitmap(vendorLogo))
    DrawTransparentBitmap(LOGO_X, LOGO_Y, bitmap, painter, *this);
  RestoreSheetFrames(0);
}

void CPPDParams::changeEvent(QEvent* event) {
  // Pixel positions depend on the font's base units, so a new font needs the controls placed again
  // before the base class handles the event.
  if (event->type() == QEvent::FontChange) template_.Place();
  CPropertyPage::changeEvent(event);
}

}  // namespace dv

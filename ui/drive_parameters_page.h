// The Drive Parameters page: what the selected drive says about itself in its identify data
// (capacity, geometry, best transfer modes, position, model, serial number, firmware revision)
// and the logo of its maker, recognised from the first two characters of the model number.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/drive_geometry.h"
#include "engine/drive_table.h"
#include "ui/dialog_template.h"
#include "ui/property_page.h"

class QLabel;
class QPainter;
class QLineEdit;

namespace dv {

// `vendorLogo` of a model whose maker is not in the table: the empty frame is drawn.
inline constexpr int32_t UNKNOWN_VENDOR_LOGO = 20;
// `vendorLogo` of the maker shown without any picture, not even the frame.
inline constexpr int32_t NO_PICTURE_VENDOR_LOGO = 4;

// The maker's entry in the logo table for a model number (its 40 characters): the first two
// characters after any leading blanks, compared case-sensitively.
int32_t VendorLogo(std::string_view model);
// The picture of a logo table entry; 0 for none.
int VendorLogoBitmap(int32_t vendorLogo);

// What the rows that mean nothing for a drive show (heads, cylinders and the transfer modes of an
// NVMe drive).
inline constexpr const char* NOT_APPLICABLE_TEXT = "n/a";

// What the page shows of a drive.
struct DriveParameters {
  DriveGeometry geometry;  // from the engine, as diskvigil-probe reports it
  // Whether heads, cylinders and the transfer modes mean anything: not for an NVMe drive, whose
  // rows show NOT_APPLICABLE_TEXT.
  bool ataRows = true;
  uint32_t pio = 0;
  int32_t dma = 0;
  std::string location;
  std::string firmware;
  std::string serial;
  std::string model;
  int32_t vendorLogo = UNKNOWN_VENDOR_LOGO;
  std::string sectorsLabel;  // "LBA Sectors:" or "Sectors/Track:"
};
DriveParameters DriveParametersOf(const DriveRecord& record, int index);

class CPPDParams : public CPropertyPage {
 public:
  explicit CPPDParams(const CDriveTable& table, QWidget* parent = nullptr);

  // Shows drive `index` (0 to 3). Until the page has been shown for the first time only its
  // fields change; the page shows the selected drive then.
  void ShowDriveParameters(int index);

  // The controls the page enables and disables.
  QLineEdit* headsEdit;
  QLineEdit* cylindersEdit;
  QLabel* sectorsLabelControl;
  QLabel* headsLabel;
  QLabel* cylindersLabel;

  // The fields the controls show.
  uint64_t capacityMB = 1;
  uint32_t cylinders = 0;
  uint32_t heads = 0;
  uint64_t sectors = 0;
  uint32_t pio = 1;
  QString location = QStringLiteral("No Drive Selected");
  QString firmware = QStringLiteral("No Drive Selected");
  QString serial = QStringLiteral("No Drive Selected");
  QString model = QStringLiteral("No Drive Selected");
  int32_t dma = 0;
  int32_t vendorLogo = UNKNOWN_VENDOR_LOGO;
  QString sectorsLabel;
  // False while an NVMe drive is shown: heads, cylinders, PIO and DMA show "n/a".
  bool ataRows = true;

  // The other controls, for the tests' eyes.
  QLineEdit* capacityEdit;
  QLineEdit* sectorsEdit;
  QLineEdit* pioEdit;
  QLineEdit* dmaEdit;
  QLabel* locationText;
  QLineEdit* modelEdit;
  QLineEdit* serialEdit;
  QLineEdit* firmwareEdit;

  // Where the logo is centred, in dialog units of the page.
  static constexpr int LOGO_X = 235;
  static constexpr int LOGO_Y = 40;

 protected:
  void OnInitDialog() override;
  void changeEvent(QEvent* event) override;

 private:
  void DoDataExchange(bool saveAndValidate);
  // Draws the logo over the page.
  void OnPaint(QPainter& painter);

  const CDriveTable& table_;
  DialogTemplate template_;
};

}  // namespace dv

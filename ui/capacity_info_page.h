// The Capacity Info page: how full the selected drive is. A list of the volumes on it with their
// used, free and total space, the drive's totals and shares in percent, and a pie of the used and
// free shares drawn as a raised disc.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/drive_table.h"
#include "ui/dialog_template.h"
#include "ui/property_page.h"

class QFrame;
class QLineEdit;
class QPainter;
class QTreeWidget;

namespace dv {

// A percentage as the list shows it: the sign before the number ("%45").
std::string PercentText(int32_t percent);

// The list's row of a volume: root, used, free and total millions of bytes (dropping the
// remainder), used and free percent.
using CapacityRow = std::array<std::string, 6>;

// The drive's figures as the page shows them, from the volume entries as they stand.
struct CapacityFigures {
  // Millions of bytes of the sums of the volumes' bytes, not sums of the rows.
  int32_t usedMB = 0;
  int32_t freeMB = 0;
  int32_t totalMB = 0;
  std::vector<CapacityRow> rows;
};
CapacityFigures CapacityFiguresOf(const DriveRecord& record);

// The chart: twenty layers of a free (blue) and a used (red) slice, 2 pixels apart, the top one
// last, and where each layer's slices meet. Drawn at fixed pixels of the page.
struct CapacityPie {
  static constexpr int LEFT = 300;
  static constexpr int TOP = 70;
  static constexpr int RIGHT = 420;
  static constexpr int BOTTOM = 115;
  static constexpr int LAYERS = 20;
  static constexpr int LAYER_STEP = -2;
};

class CPPCapInfo : public CPropertyPage {
 public:
  explicit CPPCapInfo(CDriveTable& table, QWidget* parent = nullptr);

  // Measures drive `index` (0 to 3) and shows it. Until the page has been shown for the first
  // time only its fields change; the page shows the selected drive then.
  void ShowCapacity(int index);

  QFrame* usedKey;  // red square beside "Percent Used:"
  QFrame* freeKey;  // blue square beside "Percent Free:"
  QTreeWidget* volumeList;

  int32_t usedMB = 0;
  int32_t usedPercent = 0;
  int32_t freePercent = 0;
  int32_t freeMB = 0;
  int32_t totalMB = 0;

  QLineEdit* usedEdit;
  QLineEdit* usedPercentEdit;
  QLineEdit* freePercentEdit;
  QLineEdit* freeEdit;
  QLineEdit* totalEdit;

 protected:
  void OnInitDialog() override;
  void changeEvent(QEvent* event) override;

 private:
  void DoDataExchange(bool saveAndValidate);
  // Each column as wide as its heading and entries need, and at least its own width.
  void FitColumns();
  // Draws the chart and the colour keys over the page.
  void OnPaint(QPainter& painter);

  CDriveTable& table_;
  DialogTemplate template_;
};

}  // namespace dv

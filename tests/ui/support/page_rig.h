// What the pages of the drive information window stand on, for tests that build a page alone: a
// drive table on a simulated bay, probed as at start-up, with its state directory, settings and
// failure history; and a page shown with a fixed font so that places in pixels are known.
#pragma once

#include <QFont>
#include <QImage>
#include <QWidget>

#include <string>

#include "support/sim_fixture.h"
#include "support/store_fixture.h"
#include "ui/dialog_units.h"
#include "ui/property_page.h"

namespace dv::test {

struct PageRig {
  explicit PageRig(const std::string& bayJson) : stores(dir.path(), bayJson) {
    table().hooks.appendFailureRecord = [this](int index, int size, const char* bytes) {
      stores.history.AppendFailureRecord(index, static_cast<std::size_t>(size), bytes);
    };
    table().hooks.showMessage = [](const std::string&) {};
    table().ProbeDrives();
  }
  CDriveTable& table() { return stores.rig.table; }

  TempDir dir;
  StoreRig stores;
};

// The font the pages are shown with in tests: DejaVu Sans at 11 pixels, whose dialog base units
// are 7 × 13 pixels.
inline QFont PageFont() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  return font;
}

// Gives `page` the test font and its template's size, initialises it as its first showing does
// and shows it.
inline void ShowPage(CPropertyPage& page) {
  page.setFont(PageFont());
  page.resize(MapDialogRect(page, 0, 0, page.TemplateWidth(), page.TemplateHeight()).size());
  page.EnsureWindow();
  page.show();
}

// Whether every pixel of picture `bitmap` that is not magenta shows on `image` with the picture's
// centre at the dialog-unit point (x, y) of `page`.
inline bool PictureDrawnAt(const QImage& image, const QWidget& page, int bitmap, int x, int y) {
  const QImage picture =
      QImage(QStringLiteral(":/bitmaps/%1.png").arg(bitmap)).convertToFormat(QImage::Format_RGB32);
  if (picture.isNull()) return false;
  const QPoint corner =
      MapDialogRect(page, x, y, 1, 1).topLeft() - QPoint(picture.width() / 2, picture.height() / 2);
  for (int row = 0; row < picture.height(); ++row)
    for (int column = 0; column < picture.width(); ++column) {
      const QRgb pixel = picture.pixel(column, row) & 0xFFFFFF;
      if (pixel == 0xFF00FF) continue;
      const QPoint at = corner + QPoint(column, row);
      if (!image.rect().contains(at) || (image.pixel(at) & 0xFFFFFF) != pixel) return false;
    }
  return true;
}

}  // namespace dv::test

/*
 * Reparents each added control to the dialog and records its dialog-unit rectangle. Place converts
 * every rectangle using base units from the dialog's current font, so it can run again after a
 * font change. PlaceOf is a linear search.
 */
#include "ui/dialog_template.h"

#include <QWidget>

#include "ui/dialog_units.h"

namespace dv {

DialogTemplate::DialogTemplate(QWidget& dialog, int widthDu, int heightDu)
    : dialog_(dialog), widthDu_(widthDu), heightDu_(heightDu) {}

void DialogTemplate::Remember(QWidget* control, const QRect& units) {
  control->setParent(&dialog_);
  entries_.push_back({control, units});
}

void DialogTemplate::Place() {
  const DialogBaseUnits units = BaseUnitsOf(dialog_.font());
  for (const Entry& entry : entries_)
    entry.control->setGeometry(MapDialogRect(units, entry.units.x(), entry.units.y(),
                                             entry.units.width(), entry.units.height()));
  // The minimum size follows the template size with the same font.
  dialog_.setMinimumSize(MapDialogRect(units, 0, 0, widthDu_, heightDu_).size());
}

QRect DialogTemplate::PlaceOf(const QWidget* control) const {
  for (const Entry& entry : entries_)
    if (entry.control == control) return entry.units;
  return {};
}

}  // namespace dv

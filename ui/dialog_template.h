// The controls of a dialog or page, each at its place in dialog units, as a dialog template lays
// them out. The places are mapped to pixels with the dialog's own font, and mapped again when that
// font changes, so the layout keeps its proportions with whatever font the desktop gives.
#pragma once

#include <QRect>

#include <vector>

class QWidget;

namespace dv {

class DialogTemplate {
 public:
  // `dialog` is `widthDu` × `heightDu` dialog units; its minimum size follows from them.
  DialogTemplate(QWidget& dialog, int widthDu, int heightDu);

  // Makes `control` a child of the dialog at (x, y), width × height dialog units; returns it.
  template <class Control>
  Control* Add(Control* control, int x, int y, int width, int height) {
    Remember(control, QRect(x, y, width, height));
    return control;
  }

  // Maps every place with the dialog's current font. Called once all controls are added, and
  // again whenever the dialog's font changes.
  void Place();

  // The place of a control in dialog units, as added; an empty rectangle for one not added here.
  QRect PlaceOf(const QWidget* control) const;

 private:
  struct Entry {
    QWidget* control;
    QRect units;
  };
  void Remember(QWidget* control, const QRect& units);

  QWidget& dialog_;
  int widthDu_;
  int heightDu_;
  std::vector<Entry> entries_;
};

}  // namespace dv

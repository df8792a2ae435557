// What a dialog or page draws of its own (pictures, charts), on a clear layer above its controls.
// Drawn on the dialog itself it would lie under them, and styles that shade the inside of a
// group box would tint every picture that sits in one. The layer lets every mouse event through
// to the controls beneath and always covers the whole dialog.
#pragma once

#include <QWidget>

#include <functional>

class QPainter;

namespace dv {

class PictureLayer : public QWidget {
 public:
  // Lies on `dialog`, above every control made before it; `paint` draws with the dialog's
  // coordinates whenever any part of the dialog is painted.
  PictureLayer(QWidget& dialog, std::function<void(QPainter&)> paint);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void(QPainter&)> paint_;
};

}  // namespace dv

// A page of the drive information window. Its controls are built with the page, but like a dialog
// page it is initialised (OnInitDialog) only the first time its tab is shown: until then
// WindowExists() is false, and a change of drive only updates the page's fields.
#pragma once

#include <QShowEvent>
#include <QString>
#include <QWidget>

#include <vector>

class QPlainTextEdit;

namespace dv {

class CPropertyPage : public QWidget {
 public:
  // `caption` is the tab's text; the page's template is `widthDu` × `heightDu` dialog units.
  CPropertyPage(const QString& caption, int widthDu, int heightDu, QWidget* parent = nullptr)
      : QWidget(parent), caption_(caption), widthDu_(widthDu), heightDu_(heightDu) {}

  const QString& Caption() const { return caption_; }
  int TemplateWidth() const { return widthDu_; }
  int TemplateHeight() const { return heightDu_; }
  bool WindowExists() const { return initialised_; }
  // The multi-line edits whose lines, broken by hand, must stay whole (each on one line).
  virtual std::vector<const QPlainTextEdit*> LinesKeptWhole() const { return {}; }

  // Runs the page's initialisation now if its tab has not been shown yet (the sheet does this
  // for its start page, and tests for the page they look at).
  void EnsureWindow() {
    if (initialised_) return;
    initialised_ = true;
    OnInitDialog();
  }

 protected:
  virtual void OnInitDialog() {}
  void showEvent(QShowEvent* event) override {
    EnsureWindow();
    QWidget::showEvent(event);
  }

 private:
  QString caption_;
  int widthDu_;
  int heightDu_;
  bool initialised_ = false;
};

}  // namespace dv

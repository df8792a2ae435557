/*
 * Shows the failure warning as a fixed-size dialog laid out in dialog units. Run puts the text in
 * the read-only edit, focuses OK and blocks in exec until the user closes the dialog. A picture
 * layer over the controls paints the banner, and showEvent raises and activates the window each
 * time it appears.
 */
#include "desktop/failure_warning_dlg.h"

#include <QPainter>

#include "ui/dialog_text_fit.h"
#include "ui/dialog_units.h"
#include "ui/picture_layer.h"
#include "ui/screen_fit.h"
#include "ui/transparent_bitmap.h"

namespace dv {
namespace {

constexpr int BANNER_BITMAP = 178;

}  // namespace

CFailureWarningDlg::CFailureWarningDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("WARNING!"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(MapDialogRect(*this, 0, 0, 320, 101).size());
  messageEdit = new QPlainTextEdit(this);
  messageEdit->setReadOnly(true);
  messageEdit->setGeometry(MapDialogRect(*this, 20, 5, 279, 33));
  okButton = new QPushButton(QStringLiteral("OK"), this);
  okButton->setDefault(true);
  okButton->setGeometry(MapDialogRect(*this, 135, 80, 50, 14));
  connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
  FitDialogToTexts(*this);
  new PictureLayer(*this, [this](QPainter& painter) { OnPaint(painter); });
  FitToScreen(*this);
}

// Focus goes to OK, the default button, before exec, so Enter closes the warning; the call returns
// only after accept or close.
void CFailureWarningDlg::Run(const std::string& text) {
  messageEdit->setPlainText(QString::fromStdString(text));
  okButton->setFocus();
  exec();
}

// A failing drive is news the user must not miss behind other windows.
void CFailureWarningDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  raise();
  activateWindow();
}

void CFailureWarningDlg::OnPaint(QPainter& painter) {
  DrawTransparentBitmap(155, 60, BANNER_BITMAP, painter, *this);
}

}  // namespace dv

#include "desktop/disclaimer_dlg.h"

#include "settings/settings.h"
#include "ui/dialog_text_fit.h"
#include "ui/dialog_units.h"
#include "ui/help_window.h"
#include "ui/screen_fit.h"

namespace dv {

CDisclaimerDlg::CDisclaimerDlg(const SettingsStore& store, QWidget* parent)
    : QDialog(parent), store_(store) {
  setWindowTitle(QStringLiteral("Diskvigil"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  messageEdit = new QPlainTextEdit(this);
  messageEdit->setReadOnly(true);
  messageEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  messageEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  showAgainCheck = new QCheckBox(QStringLiteral("Show me this message again."), this);
  okButton = new QPushButton(QStringLiteral("OK"), this);
  okButton->setDefault(true);
  moreInfoButton = new QPushButton(QStringLiteral("&More Info"), this);
  // The box and "More Info" never become the default: Enter always means OK.
  moreInfoButton->setAutoDefault(false);

  setFixedSize(MapDialogRect(*this, 0, 0, 243, 77).size());
  messageEdit->setGeometry(MapDialogRect(*this, 7, 6, 228, 44));
  showAgainCheck->setGeometry(MapDialogRect(*this, 7, 60, 108, 11));
  okButton->setGeometry(MapDialogRect(*this, 129, 57, 50, 14));
  moreInfoButton->setGeometry(MapDialogRect(*this, 185, 57, 50, 14));

  connect(showAgainCheck, &QCheckBox::clicked, this, &CDisclaimerDlg::OnShowAgainClicked);
  connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(moreInfoButton, &QPushButton::clicked, this, &CDisclaimerDlg::OnMoreInfo);
  OnInitDialog();
  // The message is broken into lines by hand: each must fit whole, with the desktop's font too.
  FitDialogToTexts(*this, {messageEdit});
  FitToScreen(*this);
}

void CDisclaimerDlg::OnInitDialog() {
  messageText = QString::fromLatin1(DISCLAIMER_TEXT_1) + QString::fromLatin1(DISCLAIMER_TEXT_2);
  // The edit breaks lines at a line feed; a carriage return would show as a character of its own.
  messageEdit->setPlainText(
      QString(messageText).replace(QLatin1String("\r\n"), QLatin1String("\n")));
  // Shown only while the setting asks for it, so it always opens ticked.
  showAgainCheck->setChecked(true);
  okButton->setFocus();
}

void CDisclaimerDlg::OnShowAgainClicked() {
  store_.WriteValue(ConfigKey, setting::SHOW_DISCLAIMER.name,
                    showAgainCheck->isChecked() ? "1" : "0");
}

void CDisclaimerDlg::OnMoreInfo() {
  CHelpWindow::ShowTopic(QString::fromLatin1(HELP_KEYWORD_PROGRAM), this);
}

}  // namespace dv

/*
 * Shows a low disk space warning built from a LowSpaceRequest and hands the result back to the
 * caller. Run copies the request into the dialog's fields, pushes them to the widgets through
 * DoDataExchange and runs the dialog modally. OK and "View Capacity Info" read the widgets back
 * through the same exchange and close only if that succeeds. Closing the dialog any other way
 * keeps nothing the user typed.
 */
#include "desktop/low_space_dlg.h"

#include "ui/data_exchange.h"
#include "ui/dialog_text_fit.h"
#include "ui/dialog_units.h"
#include "ui/screen_fit.h"

namespace dv {

CLowSpaceDlg::CLowSpaceDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Low Disk Space Warning"));
  // Meant to be seen: it stays above the user's other windows until answered.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setFixedSize(MapDialogRect(*this, 0, 0, 230, 110).size());

  messageStatic = new QLabel(this);
  // Names and numbers come from the distributor file; none of them is markup.
  messageStatic->setTextFormat(Qt::PlainText);
  messageStatic->setWordWrap(true);
  messageStatic->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  messageStatic->setGeometry(MapDialogRect(*this, 7, 7, 216, 42));
  link = new CStaticLink(this);
  link->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  link->setGeometry(MapDialogRect(*this, 23, 54, 182, 8));
  auto* before = new QLabel(QStringLiteral("Show this message again when drive reaches"), this);
  before->setGeometry(MapDialogRect(*this, 7, 71, 152, 8));
  warnAtEdit = new QLineEdit(this);
  warnAtEdit->setGeometry(MapDialogRect(*this, 159, 67, 16, 14));
  auto* after = new QLabel(QStringLiteral("% of capacity."), this);
  after->setGeometry(MapDialogRect(*this, 178, 71, 50, 8));
  okButton = new QPushButton(QStringLiteral("OK"), this);
  okButton->setDefault(true);
  okButton->setGeometry(MapDialogRect(*this, 44, 89, 50, 14));
  viewCapacityButton = new QPushButton(QStringLiteral("View Capacity Info"), this);
  viewCapacityButton->setAutoDefault(false);
  viewCapacityButton->setGeometry(MapDialogRect(*this, 113, 89, 72, 14));

  connect(okButton, &QPushButton::clicked, this, &CLowSpaceDlg::OnOK);
  connect(viewCapacityButton, &QPushButton::clicked, this, &CLowSpaceDlg::OnViewCapacity);
  // The texts are fitted after every widget exists and has its geometry, and the screen fit comes
  // last so that it sees the final size.
  FitDialogToTexts(*this);
  FitToScreen(*this);
}

int CLowSpaceDlg::Run(LowSpaceRequest& request) {
  message = QString::fromStdString(request.message);
  webAddress = QString::fromStdString(request.webAddress);
  warnAtPercent = request.warnAtPercent;
  link->LinkTo(this);
  link->url = webAddress;
  // No distributor: no offer, and no empty link to click.
  link->setVisible(!webAddress.isEmpty());
  // false pushes the fields into the widgets.
  UpdateData(false, [this](DataExchange& dx) { DoDataExchange(dx); });
  const int result = exec();
  // Only these two results follow a successful SaveFields, so only they carry a validated
  // threshold back into the request.
  if (result == LOW_SPACE_OK || result == LOW_SPACE_VIEW_CAPACITY)
    request.warnAtPercent = warnAtPercent;
  return result;
}

void CLowSpaceDlg::DoDataExchange(DataExchange& dx) {
  dx.Text(messageStatic, message);
  dx.Text(warnAtEdit, warnAtPercent);
  // During a save, a value outside MIN_WARN_PERCENT..MAX_WARN_PERCENT makes UpdateData fail, so
  // the dialog stays open.
  dx.MinMaxInt(warnAtPercent, MIN_WARN_PERCENT, MAX_WARN_PERCENT);
  dx.Text(link, webAddress);
}

bool CLowSpaceDlg::SaveFields() {
  // true reads the widgets into the fields and returns false when a check such as MinMaxInt fails.
  return UpdateData(true, [this](DataExchange& dx) { DoDataExchange(dx); });
}

void CLowSpaceDlg::OnOK() {
  if (SaveFields()) done(LOW_SPACE_OK);
}

void CLowSpaceDlg::OnViewCapacity() {
  if (SaveFields()) done(LOW_SPACE_VIEW_CAPACITY);
}

// Escape and the close box: nothing typed is taken.
void CLowSpaceDlg::reject() {
  done(LOW_SPACE_CLOSED);
}

}  // namespace dv

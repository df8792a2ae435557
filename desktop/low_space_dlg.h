// CLowSpaceDlg: the "Low Disk Space Warning". It tells which drive or volume has gone above its
// threshold, carries the distributor's offer and web address, and lets the user move the
// threshold on the spot (1 to 100) or go to the Capacity Info page.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <cstdint>

#include "monitor/low_space_warning.h"
#include "ui/static_link.h"

namespace dv {

class DataExchange;

class CLowSpaceDlg : public QDialog, public LowSpaceDialog {
  Q_OBJECT

 public:
  explicit CLowSpaceDlg(QWidget* parent = nullptr);

  // Shows the warning and returns LOW_SPACE_OK, LOW_SPACE_VIEW_CAPACITY or LOW_SPACE_CLOSED; with
  // either of the first two the request's threshold is the one the user accepted.
  int Run(LowSpaceRequest& request) override;

  // OK and "View Capacity Info" end the dialog only once the threshold typed is accepted.
  void OnOK();
  void OnViewCapacity();
  void reject() override;

  QString message;
  int32_t warnAtPercent = 80;
  QString webAddress;

  QLabel* messageStatic = nullptr;
  QLineEdit* warnAtEdit = nullptr;
  CStaticLink* link = nullptr;  // the web address, opened in the browser by a click
  QPushButton* okButton = nullptr;
  QPushButton* viewCapacityButton = nullptr;

 private:
  void DoDataExchange(DataExchange& dx);
  bool SaveFields();
};

}  // namespace dv

// CFailureWarningDlg: the "WARNING!" dialog that names every drive that has reported a failure,
// under a banner telling the user to back up the data and replace the disk. It comes to the front
// of other windows when it opens.
#pragma once

#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>

#include <string>

#include "monitor/failure_warning.h"

namespace dv {

class CFailureWarningDlg : public QDialog, public FailureWarningDialog {
  Q_OBJECT

 public:
  explicit CFailureWarningDlg(QWidget* parent = nullptr);

  // Shows `text` (FailureWarningText) and returns when the user has closed the dialog.
  void Run(const std::string& text) override;

  QPlainTextEdit* messageEdit = nullptr;
  QPushButton* okButton = nullptr;

 protected:
  // The banner, drawn over the dialog (on a layer that moves with the controls).
  void OnPaint(QPainter& painter);
  void showEvent(QShowEvent* event) override;
};

}  // namespace dv

// CDisclaimerDlg: the start-up note on what S.M.A.R.T. can and cannot predict. Its box decides
// whether it shows again at the next start, stored the moment it is clicked; "More Info" opens
// the program's help.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>

#include "settings/settings_store.h"

namespace dv {

// The two halves of the note, as they stand: CR LF line breaks, two blanks after the first.
inline constexpr const char* DISCLAIMER_TEXT_1 =
    "S.M.A.R.T. capable devices monitor a wealth of information to assess \r\nreliablility and "
    "predict failure. However, S.M.A.R.T. will not and cannot \r\ndetect all impending device "
    "failures.  ";
inline constexpr const char* DISCLAIMER_TEXT_2 =
    "S.M.A.R.T. should be treated \r\nas a feature to assist the computer user in preventing "
    "some but not all \r\nsystem down time due to peripheral storage device failure.";

class CDisclaimerDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CDisclaimerDlg(const SettingsStore& store, QWidget* parent = nullptr);

  // Stores "ShowDisclaimer" as the box now stands: "1" ticked, "0" not.
  void OnShowAgainClicked();
  // Opens the help on the program's topic; the dialog stays open.
  void OnMoreInfo();

  QCheckBox* showAgainCheck = nullptr;
  QPlainTextEdit* messageEdit = nullptr;
  QPushButton* okButton = nullptr;
  QPushButton* moreInfoButton = nullptr;
  QString messageText;

 private:
  void OnInitDialog();

  const SettingsStore& store_;
};

}  // namespace dv

// The About page: what S.M.A.R.T. is, the product's banner and pictures, its version, copyright
// and web address, and, for a copy handed out by a distributor, the distributor's logo and a
// courtesy line, chosen by the first two bytes of the distributor file.
#pragma once

#include <QString>

#include "monitor/monitor_state.h"
#include "ui/dialog_template.h"
#include "ui/property_page.h"
#include "ui/static_link.h"

class QLabel;
class QPainter;
class QPlainTextEdit;

namespace dv {

inline constexpr const char* ABOUT_EXPLANATION =
    "S.M.A.R.T. stands for Self-Monitoring, Analysis and Reporting "
    "Technology.\r\nIt monitors and reports operating degradation "
    "or fault conditions in the hard drive\r\nthat could lead to "
    "data loss with continued operation.\r\n\r\n\r\n\r\n";
inline constexpr const char* ABOUT_VERSION = "Version 3.00.02";
inline constexpr const char* ABOUT_COPYRIGHT = "Copyright \u00a9 1998-2026 Halvern";
inline constexpr const char* MAKER_WEB_ADDRESS = "https://www.halvern.example/";

// The picture of a distributor's logo letter; 0 for none (any other character, lower case
// included).
int DistributorLogoBitmap(char letter);
// Whether the courtesy line shows for this courtesy flag.
bool ShowsCourtesyLine(char flag);

class CPPAbout : public CPropertyPage {
 public:
  explicit CPPAbout(const MonitorState& state, QWidget* parent = nullptr);

  QLabel* courtesyText;
  QPlainTextEdit* explanationEdit;
  QString linkTarget = QString::fromLatin1(MAKER_WEB_ADDRESS);
  CStaticLink* link;
  QString explanation;

  // Where the pictures are centred, in dialog units of the page.
  static constexpr int DISTRIBUTOR_LOGO_X = 166;
  static constexpr int DISTRIBUTOR_LOGO_Y = 115;

 protected:
  void OnInitDialog() override;
  std::vector<const QPlainTextEdit*> LinesKeptWhole() const override { return {explanationEdit}; }
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void DoDataExchange(bool saveAndValidate);
  // The explanation, in the edit with its line breaks.
  void SetExplanation();
  // Draws the pictures over the page.
  void OnPaint(QPainter& painter);

  const MonitorState& state_;
  DialogTemplate template_;
};

}  // namespace dv

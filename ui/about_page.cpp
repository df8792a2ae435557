#include "ui/about_page.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "ui/data_exchange.h"
#include "ui/info_sheet_globals.h"
#include "ui/picture_layer.h"
#include "ui/transparent_bitmap.h"

namespace dv {
namespace {

struct Picture {
  int bitmap;
  int x;
  int y;
};
// The title banner, the S.M.A.R.T. badge and the maker's logo, in the order they are drawn.
constexpr Picture PICTURES[] = {{202, 170, 22}, {206, 40, 115}, {199, 296, 114}};

struct DistributorLogo {
  char letter;
  int bitmap;
};
constexpr DistributorLogo DISTRIBUTOR_LOGOS[] = {
    {'B', 232}, {'C', 197}, {'D', 211}, {'G', 208}, {'I', 224},
    {'M', 198}, {'R', 223}, {'S', 200}, {'W', 201}, {'Z', 215},
};

}  // namespace

int DistributorLogoBitmap(char letter) {
  for (const DistributorLogo& logo : DISTRIBUTOR_LOGOS)
    if (logo.letter == letter) return logo.bitmap;
  return 0;
}

bool ShowsCourtesyLine(char flag) {
  return flag == 'T';
}

CPPAbout::CPPAbout(const MonitorState& state, QWidget* parent)
    : CPropertyPage(QStringLiteral("About"), 347, 146, parent),
      courtesyText(new QLabel(QStringLiteral("This copy of Diskvigil courtesy of ..."))),
      explanationEdit(new QPlainTextEdit),
      link(new CStaticLink),
      state_(state),
      template_(*this, TemplateWidth(), TemplateHeight()) {
  courtesyText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  explanationEdit->setReadOnly(true);
  DialogTemplate& t = template_;
  t.Add(explanationEdit, 31, 45, 272, 34);
  t.Add(courtesyText, 89, 81, 137, 10);
  t.Add(new QLabel(QString::fromLatin1(ABOUT_VERSION)), 16, 135, 60, 9);
  t.Add(new QLabel(QString::fromUtf8(ABOUT_COPYRIGHT)), 81, 135, 134, 9);
  t.Add(link, 229, 135, 102, 9);
  t.Place();
  new PictureLayer(*this, [this](QPainter& painter) { OnPaint(painter); });
  DoDataExchange(false);
  // Known from the start, so that the window can make room for its lines before it shows.
  SetExplanation();
}

void CPPAbout::SetExplanation() {
  explanation = QString::fromLatin1(ABOUT_EXPLANATION);
  QString lines = explanation;
  explanationEdit->setPlainText(lines.replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

void CPPAbout::DoDataExchange(bool saveAndValidate) {
  UpdateData(saveAndValidate, [this](DataExchange& dx) { dx.Text(link, linkTarget); });
}

void CPPAbout::OnInitDialog() {
  link->LinkTo(this);
  link->url = linkTarget;
  SetExplanation();
}

void CPPAbout::paintEvent(QPaintEvent*) {
  courtesyText->setVisible(ShowsCourtesyLine(state_.aboutCourtesyFlag));
  // No text stays selected in the explanation, and its caret is in view. Done when the page
  // itself paints: the picture layer also paints whenever the box scrolls, which would pull the
  // box back to its caret and make its scroll bar useless.
  QTextCursor cursor = explanationEdit->textCursor();
  if (cursor.hasSelection()) {
    cursor.clearSelection();
    explanationEdit->setTextCursor(cursor);
  }
  explanationEdit->ensureCursorVisible();
  RestoreSheetFrames(0);
}

void CPPAbout::OnPaint(QPainter& painter) {
  for (const Picture& picture : PICTURES)
    DrawTransparentBitmap(picture.x, picture.y, picture.bitmap, painter, *this);
  if (const int bitmap = DistributorLogoBitmap(state_.aboutLogoLetter))
    DrawTransparentBitmap(DISTRIBUTOR_LOGO_X, DISTRIBUTOR_LOGO_Y, bitmap, painter, *this);
}

void CPPAbout::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) template_.Place();
  CPropertyPage::changeEvent(event);
}

}  // namespace dv

// The About page: the distributor's logo and courtesy line by the two distributor bytes, read
// from the page's pixels; the explanation and its box; the link to the maker.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "support/modal_answerer.h"
#include "support/page_rig.h"
#include "ui/about_page.h"

namespace dv {
namespace {

TEST(CPPAbout, TheDistributorBytesChooseTheLogoAndTheCourtesyLine) {
  const struct {
    char letter, flag;
    int logo;  // 0: none
    bool courtesy;
  } cases[] = {
      {'S', 'T', 200, true}, {'S', 'Y', 200, false}, {'S', ' ', 200, false},
      {' ', ' ', 0, false},  // no distributor file: both bytes blank
      {'s', 'T', 0, true},   {'B', 'x', 232, false}, {'Z', 'T', 215, true},
  };
  for (const auto& c : cases) {
    MonitorState state;
    state.aboutLogoLetter = c.letter;
    state.aboutCourtesyFlag = c.flag;
    CPPAbout page(state);
    test::ShowPage(page);
    const QImage image = page.grab().toImage();
    const std::string what = std::string("\"") + c.letter + c.flag + '"';
    EXPECT_EQ(page.courtesyText->isVisible(), c.courtesy) << what;
    for (int bitmap : {200, 232, 215})
      EXPECT_EQ(test::PictureDrawnAt(image, page, bitmap, 166, 115), bitmap == c.logo)
          << what << " logo " << bitmap;
    EXPECT_TRUE(test::PictureDrawnAt(image, page, 202, 170, 22)) << what << ": title banner";
    EXPECT_TRUE(test::PictureDrawnAt(image, page, 206, 40, 115)) << what << ": badge";
    EXPECT_TRUE(test::PictureDrawnAt(image, page, 199, 296, 114)) << what << ": maker's logo";
  }
  EXPECT_EQ(DistributorLogoBitmap('s'), 0) << "the letter is compared case-sensitively";
}

TEST(CPPAbout, ExplainsSmartAndRemovesAnySelectionAtEveryPaint) {
  MonitorState state;
  CPPAbout page(state);
  test::ShowPage(page);
  EXPECT_EQ(page.explanation.toStdString(),
            "S.M.A.R.T. stands for Self-Monitoring, Analysis and Reporting Technology.\r\n"
            "It monitors and reports operating degradation or fault conditions in the hard "
            "drive\r\nthat could lead to data loss with continued operation.\r\n\r\n\r\n\r\n");
  EXPECT_TRUE(page.explanationEdit->toPlainText().endsWith("operation.\n\n\n\n"))
      << "four line breaks after the text, so the box scrolls below the last sentence";
  EXPECT_TRUE(page.explanationEdit->isReadOnly());

  page.explanationEdit->selectAll();
  ASSERT_TRUE(page.explanationEdit->textCursor().hasSelection());
  page.grab();
  EXPECT_FALSE(page.explanationEdit->textCursor().hasSelection());

  // Scrolling the box by hand stays where the user put it.
  QScrollBar* bar = page.explanationEdit->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the text is taller than the box";
  bar->setValue(bar->maximum());
  test::WaitUntil([] { return false; }, 100);
  EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(CPPAbout, ShowsTheVersionAndLinksToTheMakersAddress) {
  MonitorState state;
  CPPAbout page(state);
  test::ShowPage(page);
  QStringList texts;
  for (const QLabel* label : page.findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains("Version 3.00.02"));
  EXPECT_TRUE(texts.contains(QString::fromUtf8(ABOUT_COPYRIGHT)));
  EXPECT_EQ(page.link->text(), QString::fromLatin1(MAKER_WEB_ADDRESS));
  EXPECT_EQ(page.link->url, QString::fromLatin1(MAKER_WEB_ADDRESS));
  EXPECT_TRUE(LinkWebAddress(page.link->url).has_value());
  // The pictures lie on a layer above the controls; the link must still get the mouse.
  EXPECT_EQ(page.childAt(page.link->geometry().center()), page.link);
}

}  // namespace
}  // namespace dv

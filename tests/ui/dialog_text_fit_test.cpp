// Texts kept whole with the desktop's font: a dialog laid out in dialog units is stretched across
// just enough for every one-line text, its controls keep their order and never come to overlap, and
// pictures placed in dialog units afterwards follow the stretch.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "desktop/disclaimer_dlg.h"
#include "desktop/low_space_dlg.h"
#include "support/store_fixture.h"
#include "ui/dialog_text_fit.h"
#include "ui/dialog_units.h"

namespace dv {
namespace {

// A label whose text needs `needed` pixels, given `width`, and a button right after it.
struct Row {
  QDialog dialog;
  QLabel* label = new QLabel(&dialog);
  QPushButton* button = new QPushButton(QStringLiteral("OK"), &dialog);

  Row(int labelWidth, const QString& text) {
    dialog.setFixedSize(MapDialogRect(dialog, 0, 0, 200, 40).size());
    label->setText(text);
    label->setGeometry(0, 10, labelWidth, 16);
    button->setGeometry(labelWidth, 5, 80, 24);
  }
};

TEST(DialogTextFit, StretchesAcrossByTheShortfallAndKeepsControlsAdjoining) {
  const QString text = QStringLiteral("Show this message again when drive reaches");
  const int needed = QLabel(text).sizeHint().width();
  const struct {
    const char* name;
    int labelWidth;
    double scale;
  } cases[] = {
      {"fits already", needed + 5, 1.0},
      {"a little short", needed * 10 / 11, static_cast<double>(needed) / (needed * 10 / 11)},
      {"far too short: at most a third wider", needed / 3, 4.0 / 3.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Row row(c.labelWidth, text);
    const QRect unitsBefore = MapDialogRect(row.dialog, 10, 5, 40, 8);
    const int widthBefore = row.dialog.width();
    EXPECT_NEAR(FitDialogToTexts(row.dialog), c.scale, 1e-9);
    EXPECT_NEAR(DialogWidthScale(row.dialog), c.scale, 1e-9);
    if (c.scale < 4.0 / 3.0) {
      EXPECT_GE(row.label->width(), needed);
    }
    EXPECT_EQ(row.label->geometry().right() + 1, row.button->x()) << "still adjoining";
    EXPECT_EQ(row.dialog.width(), StretchAcross(widthBefore, c.scale));
    EXPECT_EQ(row.dialog.minimumWidth(), row.dialog.maximumWidth()) << "still of fixed size";
    EXPECT_EQ(row.label->y(), 10) << "nothing moves up or down";
    // Mappings made later, as pictures are placed while painting, are stretched alike.
    const QRect unitsAfter = MapDialogRect(row.dialog, 10, 5, 40, 8);
    EXPECT_EQ(unitsAfter.left(), StretchAcross(unitsBefore.left(), c.scale));
    EXPECT_EQ(unitsAfter.right() + 1, StretchAcross(unitsBefore.right() + 1, c.scale));
    EXPECT_EQ(unitsAfter.top(), unitsBefore.top());
  }
}

TEST(DialogTextFit, WrappedLabelsAndTheMinimumWidthOfButtonsAskForNothing) {
  QDialog dialog;
  dialog.setFixedSize(300, 100);
  auto* wrapped =
      new QLabel(QStringLiteral("a text long enough to need wrapping in ten pixels"), &dialog);
  wrapped->setWordWrap(true);
  wrapped->setGeometry(0, 0, 10, 80);
  // Narrower than the style's minimum push button, but "OK" itself fits.
  auto* ok = new QPushButton(QStringLiteral("&OK"), &dialog);
  ok->setGeometry(100, 0, ok->fontMetrics().horizontalAdvance(QStringLiteral("OK")) * 3, 20);
  EXPECT_EQ(FitDialogToTexts(dialog), 1.0);
  EXPECT_EQ(dialog.width(), 300);
}

// Every one-line text of the dialog's controls fits, no two controls overlap, all lie inside.
void ExpectWholeAndApart(const QWidget& dialog) {
  const QList<QWidget*> controls = dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (const QWidget* control : controls) {
    QString text;
    int needed = 0;
    if (auto* label = qobject_cast<const QLabel*>(control); label && !label->wordWrap()) {
      text = label->text();
      needed = label->sizeHint().width();
    } else if (auto* check = qobject_cast<const QCheckBox*>(control)) {
      text = check->text();
      needed = check->sizeHint().width();
    } else if (auto* button = qobject_cast<const QPushButton*>(control)) {
      text = button->text().remove(QLatin1Char('&'));
      needed = button->fontMetrics().horizontalAdvance(text);
    }
    if (!text.isEmpty()) {
      EXPECT_LE(needed, control->width()) << "cut off: " << text.toStdString();
    }
    EXPECT_TRUE(dialog.rect().contains(control->geometry())) << text.toStdString();
    for (const QWidget* other : controls) {
      if (other == control) continue;
      EXPECT_FALSE(control->geometry().intersects(other->geometry()))
          << text.toStdString() << " overlaps another control";
    }
  }
}

class DesktopFont : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = QApplication::font();
    // Debian's desktop font: its words run wider than its average letter.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(9);
    QApplication::setFont(font);
  }
  void TearDown() override { QApplication::setFont(saved_); }
  QFont saved_;
};

TEST_F(DesktopFont, TheDisclaimerKeepsItsBoxTextAndTheLinesOfItsMessageWhole) {
  test::SettingsRig store;
  CDisclaimerDlg dialog(store.settings);
  ExpectWholeAndApart(dialog);
  const QFontMetrics metrics(dialog.messageEdit->font());
  for (const QString& line : dialog.messageEdit->toPlainText().split(QLatin1Char('\n')))
    EXPECT_LT(metrics.horizontalAdvance(line), dialog.messageEdit->width()) << line.toStdString();
}

TEST_F(DesktopFont, TheLowSpaceWarningKeepsItsThresholdLineWhole) {
  CLowSpaceDlg dialog;
  ExpectWholeAndApart(dialog);
}

}  // namespace
}  // namespace dv
